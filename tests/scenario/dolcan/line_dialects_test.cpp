// The main roads of a call, message for message, in each dialect of the line-UI protocol.
#include "tests/scenario/dolcan/support/scenario.h"

namespace pvx::test {
namespace {

using messages = std::vector<std::string>;

// A body brings the line end of each of its lines, and an empty line closes the message.
// state("DIAL") gives "STATE CCP/1.0\nphone-state: DIAL\n\n\n".
std::string state(const std::string& name, const std::string& body = "")
{
    return "STATE CCP/1.0\nphone-state: " + name + '\n' + body + "\n\n";
}

// Adds one line end only, where state() adds two after its body, so the two kinds of message do
// not end alike.
std::string record(const std::string& fields)
{
    return "INFO CCP/1.0\ninfo-type: CDR\n" + fields + '\n';
}

// Each list is compared whole and in order: a message too many, or two that change places, fails
// the test as much as a missing one.
struct dialect {
    std::string name;
    dolcan_rig::options options;
    std::string greeting;
    messages outgoing; // rings, is answered, and is hung up here 42 s later
    messages incoming; // is answered, and hung up there 7 s later
    messages refused;  // with 404
    messages missed;
    messages registration; // is lost and regained with the handset lifted
    messages transfer;     // hold key twice, transfer key, a number, and hanging up at once
};

// The last figure of a record is the time that the test lets pass between answer and hang-up, 42
// or 7; a call never answered has 0 for both start and duration. The old dialect says much less,
// so its lists are short.
const dialect dialects[] = {
    {"Default",
     {},
     "RSIP",
     {"dial", "dl", "T_OB_DTMF 0", "ss", "display CONNECTING 200", "wt", "ss", "callstate 200,,0",
      "SCRI", "LED:OFF", "CONNECTED", "idle", "SCRI", "LED:OFF", R"(CDR O 200 "" 1800000001 42)"},
     {"T_OB_DTMF 0", "ci(200,Bob)", "rg1", "ss", "CONNECTED", "callstate 200,Bob,0", "SCRI",
      "LED:OFF", "bz", "display CALL END", R"(CDR I 200 "Bob" 1800000001 7)", "idle", "SCRI",
      "LED:OFF"},
     {"display VACANT NUMBER", "bz", R"(CDR O 200 "" 0 0)", "idle", "SCRI", "LED:OFF"},
     {"ss", "idle", "SCRI", "LED:OFF", R"(CDR I 200 "Bob" 0 0)"},
     {"dial", "dl", "RSIP", "idle", "bz", "ss", "idle", "SCRI", "LED:OFF", "idle", "bz", "SVRD",
      "dial", "dl", "SVRD0"},
     {"LED:ON", "display HOLDING", "ss", "ss", "callstate 300,,0", "SCRI", "LED:OFF", "LED:ON",
      "dial", "dl", "ss", "display HANGUP FOR BLNDXFR", "idle", "SCRI", "LED:OFF"}},
    {"Old",
     {"--oldui"},
     std::string("LOGIN") + '\0',
     {"dl", "T_OB_DTMF 0", "wt"},
     {"T_OB_DTMF 0", "ci(200,Bob)", "REASON CALLEND", "hu"},
     {"REASON LINEBUSY", "hu"},
     {"hu"},
     {"dl", "FAIL", "hu", "LOGIN"},
     {"T_OB_DTMF 0"}}, // it can neither resume nor transfer, so the number is simply called
    {"New",
     {"--newui"},
     "STATE CCP/1.0\nphone-state: START-IN-PROGRESS\n",
     {state("DIAL"), "T_OB_DTMF 0", state("DIALING", "number: 200\n"), state("REMOTE-RINGING"),
      state("CONNECTED", "number: 200\nname: \nduration: 0\npending: \n"),
      record("direction: OUT\nnumber: 200\nname: \nstart: 1800000001\nduration: 42\n"),
      state("IDLE", "pending: \n")},
     {"T_OB_DTMF 0", state("RINGING", "nunmber: 200\nname: Bob\n"),
      state("CONNECTED", "number: 200\nname: Bob\nduration: 0\npending: \n"),
      record("direction: IN\nnumber: 200\nname: Bob\nstart: 1800000001\nduration: 7\n"),
      state("CALL-END"), state("IDLE", "pending: \n")},
     {record("direction: OUT\nnumber: 200\nname: \nstart: 0\nduration: 0\n"),
      state("REMOTE-BUSY", "VACANT NUMBER\n"), state("IDLE", "pending: \n")},
     {record("direction: IN\nnumber: 200\nname: Bob\nstart: 0\nduration: 0\n"),
      state("IDLE", "pending: \n")},
     {state("DIAL"), state("DIAL-ERROR", "reason: NOT LOGIN\n"), state("IDLE-ERROR", "pending: \n"),
      state("DIAL-ERROR", "reason: NOT LOGIN\n"), state("DIAL"),
      "INFO CCP/1.0\ninfo-type: REGISTER\nstate: LOGIN\n\n"},
     {state("HOLDING", "number: 300"),
      state("CONNECTED", "number: 300\nname: \nduration: 0\npending: \n"),
      state("CT-DIAL", "reason: transfer\n"),
      state("CT-WAITING", "message: HANGUP FOR BLIND TRANSFER\n"), state("IDLE", "pending: \n")}},
};

class Dialect : public Scenario, public testing::WithParamInterface<dialect> {
protected:
    // The line is started here with the options of its dialect, so each test begins with a running
    // phone.
    void SetUp() override { start(GetParam().options); }
};

TEST_P(Dialect, OutgoingCall)
{
    // The greeting is checked among the raw datagrams, since the list of messages for the call
    // does not include it.
    EXPECT_EQ(ui.datagrams().front(), GetParam().greeting);
    // The pound key ends the number and is not part of it, which is why the messages say 200.
    peer_call call = place_call("200#");
    call.ring();
    call.answer();
    clock.advance(42s);
    ui.hang_up();
    EXPECT_EQ(ui.messages(), GetParam().outgoing);
    EXPECT_TRUE(call.has("BYE"));
}

TEST_P(Dialect, IncomingCall)
{
    peer_call call = peer.invite();
    ui.lift();
    clock.advance(7s);
    call.bye();
    ui.hang_up();
    EXPECT_EQ(ui.messages(), GetParam().incoming);
}

TEST_P(Dialect, RefusedCallFallsIdleAfterHalfAMinute)
{
    peer_call call = place_call();
    // Drops what was said while dialling; the list starts with the refusal.
    ui.clear();
    call.respond(404);
    // The busy tone gives way to the idle line by itself, with no key pressed, so the messages of
    // falling idle belong to the list too.
    clock.advance(30s);
    EXPECT_EQ(ui.messages(), GetParam().refused);
}

TEST_P(Dialect, MissedCall)
{
    peer_call call = peer.invite();
    // Drops the ringing, so that only the end of the call and its record remain.
    ui.clear();
    call.cancel();
    // Time for anything sent late to show up: after the record of the missed call nothing more may
    // follow.
    clock.advance(10s);
    EXPECT_EQ(ui.messages(), GetParam().missed);
}

TEST_P(Dialect, RegistrationIsLostAndRegainedOffHook)
{
    ui.lift();
    // The peer now leaves REGISTER without an answer, so the registration runs out while the
    // handset is off the hook.
    peer.automatic.erase("REGISTER");
    clock.advance(182s);
    // Going down and up again while the line is unregistered shows what the user gets instead of a
    // dial tone.
    ui.hang_up();
    ui.lift();
    // From here on REGISTER is accepted again, and the 10 s leave room for the phone's next
    // attempt.
    peer.automatic["REGISTER"] = 200;
    clock.advance(10s);
    EXPECT_EQ(ui.messages(), GetParam().registration);
}

TEST_P(Dialect, HoldAndBlindTransfer)
{
    connect_outgoing("300");
    // The first ":hold" holds and the second resumes. "hu" comes straight after the number, before
    // the new party could answer, which makes the transfer a blind one.
    for (const char* command : {":hold", ":hold", ":transfer", "400#", "hu"})
        ui.send(command);
    EXPECT_EQ(ui.messages(), GetParam().transfer);
}

INSTANTIATE_TEST_SUITE_P(Line, Dialect, testing::ValuesIn(dialects),
                         [](const auto& each) { return each.param.name; });

} // namespace
} // namespace pvx::test
