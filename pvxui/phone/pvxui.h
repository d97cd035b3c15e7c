// The one object of the phone logic. Every handler, timer and socket callback works on it, and all
// that the logic remembers is in here, grouped by subject.
#pragma once

#include "browser/browser.h"
#include "browser/display/ui_client.h"
#include "common/socket.h"
#include "phone/audio/audio.h"
#include "phone/dial_plan.h"
#include "phone/link/line_splitter.h"

namespace pvx::ui {

/// Where the messages of call control and of the phone's other processes come in.
struct control_link {
    unique_fd sock;
    sock_registration sock_watch;
    unique_fd udp_sock;
    sock_registration udp_watch;

    unique_fd pipe;
    unique_fd pipe_writer; // never used: with it the pipe does not hang up between writers
    sock_registration pipe_watch;
    line_splitter pipe_lines;

    // Call control is whoever sent the last datagram.
    socket_address reply_addr;
    int reply_sock = -1;
};

struct hook_switch {
    device contact;
    sock_registration watch;
    timer reopen_timer;

    /// Runs from putting the handset down until that counts as hanging up and not as a flash.
    timer hf_timer;
};

/// What call control and the network services have reported.
struct phone_status {
    bool registered = false;
    bool cable_plugged = true;
    bool net_up = true;
    std::string net_text;           // why the network is down
    std::optional<bool> pppoe_link; // nothing where PPPoE is not used

    std::string status_text;
    int missed_calls = 0;
    bool mwi = false;        // a voice-mail message waits
    bool hold_blink = false; // call control has claimed the hold indicator
};

enum class vendor_id { none, kro, mela, quel };

struct idle_screen {
    std::string title;
    std::string vendor;
    vendor_id vendor_kind = vendor_id::none;
    std::chrono::hours tz_hours{0};

    int idle_cycle = 0;            // alternates the missed-call and voice-mail lines
    int status_refreshes = 0;      // paces the tone that draws attention to a status text
    bool call_handed_back = false; // the far end has given back a held call, which waits for us
};

/// What the next entered text means.
enum class entry_kind { number, lan_address, pc_address, phonebook_index, number_on_show };

/// The number that is being entered.
struct dial_state {
    entry_kind input_mode = entry_kind::number;
    std::string dial_buf;
    std::string preset_num; // already in the field when dialling starts
    std::string last_dial_num;
    bool no_dial_tone = false; // the next request for it is ignored
    timer input_timer;         // gives up on a user who types nothing

    // A programmable key's prefix for the next number.
    bool prefix_pending = false;
    std::string prefix_num;
    timer prefix_dial_timer;

    /// Runs just after a number was dialled for the user, when call control's request for one must
    /// not open the input field.
    timer app_dial_timer;

    int dial_state_tone = 0; // the step of the tone sequence; 0 when none runs
    timer dial_state_tone_timer;
};

enum class dialling_mode { default_voice_gw, lan_phone, as_typed };
enum class cid_choice { none, show, hide };

struct call_options {
    dialling_mode endpoint_mode = dialling_mode::as_typed;
    std::string lan_phone_subnet;
    bool dnd = false;
    bool hide_all_cid = false;
    cid_choice next_cid = cid_choice::none; // for one call
};

struct current_call {
    std::string call_id; // the other party, as shown
    seconds call_seconds{0};
    bool outband_dtmf = false; // the other party wants keys signalled, whatever the setting
    std::string end_text;      // call control's text for the end of the call, while it is shown
};

struct star_code_state {
    std::vector<std::string> codes; // one for each row of the table of commands
    std::string idle_key_buf;
    std::string calling_key_buf;
    timer calling_star_cmd_timer; // forgets both
    timer star_cmd_timer;
    std::string http_num; // the last number that a command showed or fetched
};

/// The short tones that draw attention to a status text.
struct indication_tones {
    tone scri_saved_tone = tone::silence; // what the indication interrupted
    timer scri_tone_timer;
    timer idle_indication_timer; // runs while the idle screen's tone sounds
};

struct pvxui : ui_client {
    /// Reads which board this is, and prepares the timers. pvxui_init does the rest.
    pvxui();

    const board hardware;
    led_panel leds{hardware};
    icon_panel icons{hardware, leds};
    struct audio audio {
        hardware, icons
    };
    browser_handle browser;

    bool offhook = false;  // the handset is lifted
    bool handfree = false; // the loudspeaker is in use

    control_link link;
    hook_switch hook;
    phone_status status;
    idle_screen idle;
    dial_state dial;
    struct dial_plan dial_plan;
    call_options options;
    current_call call;
    star_code_state star;
    indication_tones indication;

    bool levels_changed = false; // and are still to be saved
    timer set_vol_timer;         // closes the volume overlay

    std::string lang; // the last LANG that was seen
    timer detect_language_timer;

    /// Whether this is the display of two text lines, one for words and one for the number.
    bool has_text_lcd() const { return hardware.lcd_type == lcd_kind::type3; }

    /// Whether the user is listening, on the handset or the loudspeaker.
    bool in_use() const { return offhook || handfree; }
};

} // namespace pvx::ui
