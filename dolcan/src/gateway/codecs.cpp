#include "gateway/codecs.h"

#include "kernel/log.h"

#include <algorithm>

namespace pvx::dolcan {
namespace {

std::vector<media_fmt> mg_codec_table()
{
    // clang-format off
    return {
        // name   type   bit/s  clock  bytes  samples  frames  ms
        {"ulaw",     0,  65536,  8000,     8,       8,     20,  1},
        {"alaw",     8,  65536,  8000,     8,       8,     20,  1},
        {"g7231",    4,   6554,  8000,    24,     240,      1, 30},
        {"g729",    18,   8192,  8000,    10,      80,      2, 10},
        {"g729a",   18,   8192,  8000,    10,      80,      2, 10},
        {"g729ab",  18,   8192,  8000,    10,      80,      2, 10},
        {"gsm",      3,  13200,  8000,    33,     160,      1, 20},
    };
    // clang-format on
}

template <class Matches>
mg_item* find_mg_item(Matches matches)
{
    const auto row = std::ranges::find_if(mg_map.rows, matches);
    return row == mg_map.rows.end() ? nullptr : &*row;
}

/// Takes a name and the separator behind it from the list; the empty text ends the list.
std::string_view take_codec_name(std::string_view& list)
{
    constexpr std::string_view name_characters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-!";
    list = trim(list);
    const std::string_view name = list.substr(0, list.find_first_not_of(name_characters));
    list = trim(list.substr(name.size()));
    if (list.starts_with(',') || list.starts_with(':'))
        list.remove_prefix(1);
    return name;
}

} // namespace

mg_codec_map mg_map;

mg_item* find_mg_item_by_sdp(std::string_view text)
{
    return find_mg_item([&](const mg_item& row) { return istarts_with(text, row.sdp_name); });
}

mg_item* find_mg_item_by_mg(std::string_view codec)
{
    return find_mg_item([&](const mg_item& row) { return codec.starts_with(row.mg_name); });
}

mg_item* find_mg_item_by_pt(int payload_type)
{
    return find_mg_item([&](const mg_item& row) { return row.payload_type == payload_type; });
}

void mg_map_reset()
{
    for (mg_item& row : mg_map.rows)
        row.offered = false;
}

void mg_map_print()
{
    for (const mg_item& row : mg_map.rows)
        log_info("%s\t%s\t%s\t%d", row.sdp_name, row.mg_name, row.mg_codec, row.offered);
}

std::vector<const mg_item*> mg_map_offer(std::span<const device_info> devices)
{
    mg_map_reset();
    std::vector<const mg_item*> offer;
    for (const device_info& device : devices) {
        if (device.type != device_type::audio)
            continue;
        for (const media_fmt& codec : device.codecs) {
            mg_item* row = find_mg_item_by_mg(codec.name);
            if (!row || row->offered)
                continue;
            row->mg_codec = codec.name;
            row->offered = true;
            offer.push_back(row);
        }
    }
    return offer;
}

device_info build_mg_info(const std::optional<std::string>& preference, std::string_view name)
{
    std::vector<media_fmt> unused = mg_codec_table();
    device_info device{device_type::audio, std::string(name)};
    if (!preference) {
        device.codecs = std::move(unused);
        return device;
    }

    std::string_view list = *preference;
    for (auto wanted = take_codec_name(list); !wanted.empty(); wanted = take_codec_name(list)) {
        const auto codec = std::ranges::find(unused, wanted, &media_fmt::name);
        if (codec == unused.end())
            continue;
        device.codecs.push_back(std::move(*codec));
        unused.erase(codec);
    }
    return device;
}

} // namespace pvx::dolcan
