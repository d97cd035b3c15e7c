#include "tests/scenario/pvxui/support/rig.h"

#include "common/files.h"
#include "phone/startup.h"
#include "runtime/app.h"

namespace pvx::test {

pvxui_rig::pvxui_rig(sound_hardware sound) : devices(sound)
{
    ::mkfifo(root.path("/etc/ipin").c_str(), 0600);
    web.page("/pvxui/calllist_add.xml", "");
    clock.turn = ui::app_turn;
    clock.neighbours = [this] {
        control.serve();
        display.serve();
        web.serve();
        devices.serve();
    };
}

bool pvxui_rig::launch(const settings& extra)
{
    stop();
    std::string store = "ENDPOINT_TYPE=SIP\n";
    for (const std::string& setting : extra)
        store += setting + "\n";
    remove_file("/var/run/syscfg.unsaved");
    replace_file("/etc/syscfg", as_bytes(store), 0600, durability::survives_crash);

    phone_ = std::make_unique<ui::pvxui>();
    running_ = ui::pvxui_init(*phone_);
    if (running_)
        clock.settle();
    return running_;
}

void pvxui_rig::start(const settings& extra)
{
    if (!launch(extra))
        std::abort(); // start-up has said why
    tell({"RSIP", "SVRD"});
    clock.advance(1s);

    sent();
    display.take_frames();
    devices.player.take_commands();
    for (scripted_device* device : {&devices.dsp, &devices.codec, &devices.gpio, &devices.glcd})
        device->take_requests();
}

void pvxui_rig::stop()
{
    phone_.reset();
    running_ = false;
    clock.neighbours();
}

void pvxui_rig::tell(std::initializer_list<std::string_view> messages)
{
    for (std::string_view message : messages) {
        control.send(std::string(message) + '\0');
        clock.settle();
    }
}

void pvxui_rig::write_to_pipe(std::string_view text)
{
    write_all(open_file("/etc/ipin", O_WRONLY | O_NONBLOCK).get(), as_bytes(text));
    clock.settle();
}

void pvxui_rig::press(std::string_view keys)
{
    for (const char code : keys) {
        display.key(code);
        clock.advance(code == key::speaker ? 250ms : 0ms); // that key is debounced
    }
}

void pvxui_rig::enter(std::string_view text)
{
    display.enter(text);
    clock.settle();
}

void pvxui_rig::lift_handset()
{
    devices.lift_handset();
    clock.settle();
}

void pvxui_rig::put_handset_down()
{
    devices.put_handset_down();
    clock.settle();
}

void pvxui_rig::start_dialling()
{
    lift_handset();
    tell({"dial", "dl"});
    sent();
}

void pvxui_rig::connect_call()
{
    tell({"ci(200,Bob)", "rg1"});
    lift_handset();
    tell({"ss", "CONNECTED", "callstate 200,Bob,0"});
    sent();
}

void pvxui_rig::end_call()
{
    put_handset_down();
    clock.advance(300ms);
    tell({"ss", "idle"});
    clock.advance(1s);
    sent();
}

std::optional<std::string> pvxui_rig::saved(std::string_view key) const
{
    const std::string store = root.read("/etc/syscfg").value_or("");
    for (std::string_view line : words(store, "\n")) {
        if (const text_halves setting = split_once(line, '='); setting.before == key)
            return std::string(setting.after);
    }
    return std::nullopt;
}

std::vector<std::string> pvxui_rig::wind_down()
{
    std::vector<std::string> left;
    ui::browser_close(*phone_->browser);
    end_call();
    clock.advance(3s);
    if (phone_->state_name != "IDLE")
        left.push_back("the state " + phone_->state_name);
    if (display.connections() != 1)
        left.push_back(format("%d display connections", display.connections()));

    stop();
    if (ui::time_to_next_timer())
        left.emplace_back("a timer");
    if (ui::registered_sock_count() != 0)
        left.emplace_back("a registered descriptor");
    return left;
}

} // namespace pvx::test
