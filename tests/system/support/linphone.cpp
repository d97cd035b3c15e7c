/*
 * Runs linphonec as a registered user whose microphone and speaker are WAV files. configure()
 * first gives loopback a network and writes the configuration and the tone into the root, which is
 * also the program's home. The constructor then switches the sound to files and repeats a status
 * query until the user is registered. From then on command() writes lines to the console, and
 * await_output() searches what it prints.
 */
#include "tests/system/support/linphone.h"

#include "common/format.h"
#include "common/socket.h"
#include "tests/system/support/kamailio.h"
#include "tests/system/support/softphone_console.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/ioctl.h>

namespace pvx::test {
namespace {

constexpr int voice_rate = 8000;
constexpr int voice_seconds = 30; // it loops the file, with a gap at each turn

// linphone takes a network whose only address is loopback's for one that is down: it registers,
// but five seconds later it closes its sockets. An address of the documentation range on loopback,
// and a default route there, make a network of it, from which no datagram can leave.
constexpr ipv4_address network_address{0xC0000201}; // 192.0.2.1

sockaddr_in socket_address_of(ipv4_address address)
{
    sockaddr_in in{};
    in.sin_family = AF_INET;
    // The value is in host order; htonl() turns 0xC0000201 into the bytes 192, 0, 2, 1.
    in.sin_addr.s_addr = htonl(address.value);
    return in;
}

void give_loopback_a_network()
{
    const unique_fd socket = open_socket(AF_INET, SOCK_DGRAM);
    ifreq alias{};
    std::string_view("lo:1").copy(alias.ifr_name, IFNAMSIZ - 1);
    reinterpret_cast<sockaddr_in&>(alias.ifr_addr) = socket_address_of(network_address);
    const bool addressed = ::ioctl(socket.get(), SIOCSIFADDR, &alias) == 0;
    EXPECT_TRUE(addressed) << "cannot give loopback an address: " << std::strerror(errno);
    reinterpret_cast<sockaddr_in&>(alias.ifr_netmask) = socket_address_of({0xFFFFFFFF});
    EXPECT_EQ(::ioctl(socket.get(), SIOCSIFNETMASK, &alias), 0) << std::strerror(errno);

    rtentry route{};
    reinterpret_cast<sockaddr_in&>(route.rt_dst) = socket_address_of(ipv4_any);
    reinterpret_cast<sockaddr_in&>(route.rt_genmask) = socket_address_of(ipv4_any);
    std::string device = "lo";
    route.rt_dev = device.data();
    route.rt_flags = RTF_UP;
    // A second linphone in the same network finds the route already there, which is as good as
    // adding it.
    const bool routed = ::ioctl(socket.get(), SIOCADDRT, &route) == 0 || errno == EEXIST;
    EXPECT_TRUE(routed) << "cannot add a default route: " << std::strerror(errno);
}

std::string tone_wav(int frequency)
{
    const std::uint32_t data_size = 2 * voice_rate * voice_seconds;
    byte_writer out;
    // The RIFF length counts what follows it: 36 bytes of headers and 2 * 8000 * 30 = 480000 of
    // samples, together 480036.
    out.text("RIFF").le32(36 + data_size).text("WAVE");
    out.text("fmt ").le32(16).le16(1).le16(1).le32(voice_rate).le32(2 * voice_rate);
    out.le16(2).le16(16);
    out.text("data").le32(data_size);
    return std::string(as_text(out.view())) + tone_samples(frequency, voice_seconds);
}

// Whatever it writes back to the file, such as the registration's state, stays in the root.
std::string configuration(std::string_view user, std::uint16_t sip_port,
                          media_encryption encryption)
{
    // Both SRTP modes say "srtp" here and differ in the mandatory flag alone. The RTP ports follow
    // from the SIP port, 5080 giving 7080 and 7082, so phones side by side need SIP ports that
    // keep these apart too.
    const std::string_view protection = encryption == media_encryption::none ? "none" : "srtp";
    return format("[sip]\n"
                  "sip_port=%d\nsip_tcp_port=0\nsip_tls_port=0\nuse_ipv6=0\ndefault_proxy=0\n"
                  "media_encryption=%s\nmedia_encryption_mandatory=%d\n"
                  "[rtp]\naudio_rtp_port=%d\nvideo_rtp_port=%d\n"
                  "[video]\nenabled=0\ncapture=0\ndisplay=0\n"
                  "[sound]\nechocancellation=0\n"
                  "[proxy_0]\nreg_proxy=<sip:%s>\nreg_identity=\"Lin%s\" <sip:%s@127.0.0.1>\n"
                  "reg_expires=600\nreg_sendregister=1\npublish=0\n"
                  "[auth_info_0]\nusername=%s\npasswd=%s\ndomain=127.0.0.1\n",
                  sip_port, protection, encryption == media_encryption::srtp_mandatory ? 1 : 0,
                  sip_port + 2000, sip_port + 2002, kamailio::address, user, user, user,
                  kamailio::password);
}

arguments configure(const temp_root& root, std::string_view user, std::uint16_t sip_port,
                    media_encryption encryption)
{
    give_loopback_a_network();
    root.write("/linphonerc", configuration(user, sip_port, encryption));
    root.write("/tone.wav", tone_wav(linphone::tone_hz));
    root.write("/.local/share/linphone/.keep", ""); // its database
    return {"linphonec", "-c", "linphonerc"};
}

} // namespace

linphone::linphone(std::string_view user, std::uint16_t sip_port, media_encryption encryption)
    : console_(root_, configure(root_, user, sip_port, encryption),
               {format("HOME=%s", root_.path())}, "linphone", "linphonec> ")
{
    // The files are set before the constructor returns, so the first call of a test already speaks
    // the tone and is recorded.
    command("soundcard use files");
    command(format("play %s", root_.path("/tone.wav")));
    command(format("record %s", recording()));
    // Each round asks anew. The search has consumed the word "registered", so the message puts it
    // back in front of the rest, such as "=-1".
    EXPECT_TRUE(wait_until([this] { return is_registered(); }))
        << "linphone did not register; its last answer: registered" << console_.unread();
}

void linphone::command(std::string_view line)
{
    console_.command(line);
}

::testing::AssertionResult linphone::await_output(std::string_view part)
{
    return console_.await_output(part);
}

bool linphone::is_registered()
{
    // It answers "registered=-1" before, and "registered, identity=..." after.
    command("status register");
    // Both answers match the search; the character behind it decides, a comma for registered and
    // an equals sign for not yet.
    return await_output("\nregistered") && console_.unread().starts_with(',');
}

} // namespace pvx::test
