// The codecs that call control knows: the map between their SDP names and the gateway's, and the
// built-in list from which an account's own preference chooses.
#pragma once

#include "gateway/mgproto.h"

#include <array>

namespace pvx::dolcan {

struct mg_item {
    std::string_view sdp_name; // as in an rtpmap attribute
    std::string_view mg_name;  // the beginning of the gateway's names for this codec
    std::uint8_t payload_type;
    std::uint16_t frame_size;
    std::uint16_t frames_per_packet;
    std::uint16_t frame_duration;

    std::string mg_codec; // the full name to ask the gateway for; empty until first offered
    bool offered = false;
};

struct mg_codec_map {
    std::array<mg_item, 5> rows{{
        {"PCMU/8000", "ulaw", 0, 8, 0, 1},
        {"GSM/8000", "gsm", 3, 33, 0, 20},
        {"G723/8000", "g723", 4, 24, 0, 30},
        {"PCMA/8000", "alaw", 8, 8, 0, 1},
        {"G729/8000", "g729", 18, 10, 0, 10},
    }};
};

/// `mg_map = {}` forgets all that gateways have told.
extern mg_codec_map mg_map;

/// The row whose SDP name begins the text, in any case.
mg_item* find_mg_item_by_sdp(std::string_view text);

/// The row whose gateway name begins the codec's name.
mg_item* find_mg_item_by_mg(std::string_view codec);

mg_item* find_mg_item_by_pt(int payload_type);

void mg_map_reset();
void mg_map_print();

/// Starts a codec list afresh: the rows for the codecs of the audio devices, each once and in the
/// devices' order. Each row remembers the name that chose it.
std::vector<const mg_item*> mg_map_offer(std::span<const device_info> devices);

/// An audio device with the built-in codecs that an account's P%d_AUDIO_CODEC_PREFERENCE names, in
/// that order; with all of them when the account has no such setting.
device_info build_mg_info(const std::optional<std::string>& preference, std::string_view name);

} // namespace pvx::dolcan
