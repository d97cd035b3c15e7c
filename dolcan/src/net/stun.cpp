#include "net/stun.h"

#include "common/console.h"
#include "common/random.h"

#include <algorithm>

namespace pvx::dolcan {
namespace {

enum class attribute : std::uint16_t {
    mapped_address = 1,
    response_address,
    change_request,
    source_address,
    changed_address,
    username,
    password,
    message_integrity,
    error_code,
    unknown_attributes,
    reflected_from,
    first_optional = 0x8000, // from here on, a reader may skip what it does not know
};

constexpr std::size_t header_size = 20;
constexpr std::size_t attribute_header_size = 4;
constexpr std::size_t max_unknown_attributes = 8;
constexpr std::uint8_t family_ipv4 = 1;
constexpr std::uint8_t family_ipv6 = 2;
constexpr std::uint32_t change_port_flag = 0x02;
constexpr std::uint32_t change_ip_flag = 0x04;

constexpr std::size_t shortfall(std::size_t size, std::size_t multiple)
{
    return (multiple - size % multiple) % multiple;
}

/// Says why a value is refused.
template <class... Args>
std::nullopt_t refuse(format_string<Args...> reason, const Args&... args)
{
    print<Args...>(reason, args...);
    return std::nullopt;
}

std::optional<ipv4_endpoint> stunDecodeAddressAttr(byte_view value)
{
    if (value.size() != 8)
        return refuse("hdrlen wrong for Address\n");
    byte_reader in(value.subspan(1));
    const std::uint8_t family = in.u8();
    if (family == family_ipv6)
        return refuse("ipv6 not supported\n");
    if (family != family_ipv4)
        return refuse("bad address family: %x\n", family);
    const std::uint16_t port = in.be16();
    return ipv4_endpoint{{in.be32()}, port};
}

std::optional<std::uint32_t> stunDecodeChangeRequestAttr(byte_view value)
{
    if (value.size() != 4)
        return refuse("hdr length = %d expecting %d\nIncorrect size for ChangRequest\n",
                      value.size(), 4);
    return byte_reader(value).be32();
}

std::optional<std::string> stunDecodeStringAttr(byte_view value)
{
    if (value.size() >= STUN_MAX_STRING)
        return refuse("String is too large\n");
    if (value.size() % 4 != 0)
        return refuse("Bad length string %d\n", value.size());
    return std::string(byte_reader(value).padded_text(value.size()));
}

std::optional<sha1_digest> stunDecodeIntegrityAttr(byte_view value)
{
    sha1_digest digest{};
    if (value.size() != digest.size())
        return refuse("MessageIntegrity must be 20 bytes\n");
    std::ranges::copy(value, digest.begin());
    return digest;
}

std::optional<StunErrorAttr> stunDecodeErrorAttr(byte_view value)
{
    byte_reader in(value);
    in.skip(2);
    StunErrorAttr error{in.u8(), in.u8(), std::string(as_text(in.rest()))};
    if (error.reason.size() > STUN_MAX_STRING)
        return refuse("head on Error too large\n");
    if (!in.ok())
        return std::nullopt;
    return error;
}

std::optional<std::vector<std::uint16_t>> stunDecodeUnknownAttr(byte_view value)
{
    if (value.size() % 4 != 0 || value.size() / 2 > max_unknown_attributes)
        return std::nullopt;
    std::vector<std::uint16_t> types;
    for (byte_reader in(value); !in.rest().empty();)
        types.push_back(in.be16());
    return types;
}

bool decode_attribute(StunMsg& message, attribute type, byte_view value, bool verbose)
{
    const auto store = [&](auto& member, auto decode, std::string_view name) {
        member = decode(value);
        if (!member)
            print("problem parsing %s\n", name);
        return member.has_value();
    };
    switch (type) {
    case attribute::mapped_address:
        return store(message.mapped_address, stunDecodeAddressAttr, "MappedAaddress");
    case attribute::response_address:
        return store(message.response_address, stunDecodeAddressAttr, "ResponseAddress");
    case attribute::change_request:
        return store(message.change_request, stunDecodeChangeRequestAttr, "ChangeRequest");
    case attribute::source_address:
        return store(message.source_address, stunDecodeAddressAttr, "SourceAddress");
    case attribute::changed_address:
        return store(message.changed_address, stunDecodeAddressAttr, "ChangeAddress");
    case attribute::username:
        return store(message.username, stunDecodeStringAttr, "Username");
    case attribute::password:
        return store(message.password, stunDecodeStringAttr, "Password");
    case attribute::message_integrity:
        return store(message.message_integrity, stunDecodeIntegrityAttr, "MessageIntegrity");
    case attribute::error_code:
        return store(message.error_code, stunDecodeErrorAttr, "ErrorCode");
    case attribute::unknown_attributes:
        return store(message.unknown_attributes, stunDecodeUnknownAttr, "UnknownAttribute");
    case attribute::reflected_from:
        return store(message.reflected_from, stunDecodeAddressAttr, "ReflectedFrom");
    default:
        if (verbose)
            print("Unknown attribute: %x\n", type);
        return type >= attribute::first_optional;
    }
}

bool decode_attributes(StunMsg& message, byte_reader& in, bool verbose)
{
    while (!in.rest().empty()) {
        const attribute type{in.be16()};
        const byte_view value = in.take(in.be16());
        if (!in.ok()) {
            print("claims attribute is larger than size of message (attribute type=%x)\n", type);
            return false;
        }
        if (!decode_attribute(message, type, value, verbose))
            return false;
    }
    return true;
}

void printStunAddress4(std::string_view name, const std::optional<ipv4_endpoint>& address)
{
    if (address)
        print("%s is %s\n", name, to_string(*address));
}

void trace_decoded(const StunMsg& message)
{
    printStunAddress4("mappedAddress", message.mapped_address);
    printStunAddress4("responseAddress", message.response_address);
    if (message.change_request)
        print("ChangeRequest = %x\n", *message.change_request);
    printStunAddress4("sourceAddress", message.source_address);
    printStunAddress4("changedAddress", message.changed_address);
    if (message.username)
        print("Username = %s\n", *message.username);
    if (const auto& error = message.error_code)
        print("Error = %d %d %s\n", error->error_class, error->number, error->reason);
}

void trace_encoded(const StunMsg& message)
{
    print("Encoding stun message: \n");
    printStunAddress4("mappedAddress", message.mapped_address);
    printStunAddress4("reponseAddress", message.response_address);
    if (message.change_request)
        print("Encoding ChangeRequest: %x\n", *message.change_request);
    printStunAddress4("sourceAddress", message.source_address);
    printStunAddress4("changedAddress", message.changed_address);
    if (message.username)
        print("Encoding Username: %s\n", *message.username);
    if (const auto& error = message.error_code)
        print("Encoding ErrorCode: class=%d number=%d reason=%s\n", error->error_class,
              error->number, error->reason);
    if (message.unknown_attributes)
        print("Encoding UnknownAttribute: %s\n", "???");
    printStunAddress4("reflectedFrom", message.reflected_from);
    print("\n");
}

void stunEncodeAddressAttr(byte_writer& out, const ipv4_endpoint& address)
{
    out.fill(1).u8(family_ipv4).be16(address.port).be32(address.address.value);
}

void stunEncodeChangeRequestAttr(byte_writer& out, std::uint32_t flags)
{
    out.be32(flags);
}

void stunEncodeStringAttr(byte_writer& out, const std::string& text)
{
    out.text(text).fill(shortfall(text.size(), 4));
}

void stunEncodeIntegrityAttr(byte_writer& out, const sha1_digest& digest)
{
    out.append(digest);
}

void stunEncodeErrorAttr(byte_writer& out, const StunErrorAttr& error)
{
    out.fill(2).u8(error.error_class).u8(error.number).text(error.reason);
}

void stunEncodeUnknownAttr(byte_writer& out, const std::vector<std::uint16_t>& types)
{
    for (const std::uint16_t type : types)
        out.be16(type);
    if (types.size() % 2 != 0)
        out.be16(types.back()); // one is repeated to fill the last word
}

template <class T, class Encode>
void encode_attribute(byte_writer& out, attribute type, const std::optional<T>& member,
                      Encode encode_value)
{
    if (!member)
        return;
    byte_writer value;
    encode_value(value, *member);
    out.be16(static_cast<std::uint16_t>(type)).be16(static_cast<std::uint16_t>(value.size()));
    out.append(value.view());
}

bytes encode_attributes(const StunMsg& message)
{
    byte_writer out;
    encode_attribute(out, attribute::mapped_address, message.mapped_address, stunEncodeAddressAttr);
    encode_attribute(out, attribute::response_address, message.response_address,
                     stunEncodeAddressAttr);
    encode_attribute(out, attribute::change_request, message.change_request,
                     stunEncodeChangeRequestAttr);
    encode_attribute(out, attribute::source_address, message.source_address, stunEncodeAddressAttr);
    encode_attribute(out, attribute::changed_address, message.changed_address,
                     stunEncodeAddressAttr);
    encode_attribute(out, attribute::username, message.username, stunEncodeStringAttr);
    encode_attribute(out, attribute::password, message.password, stunEncodeStringAttr);
    encode_attribute(out, attribute::error_code, message.error_code, stunEncodeErrorAttr);
    encode_attribute(out, attribute::unknown_attributes, message.unknown_attributes,
                     stunEncodeUnknownAttr);
    encode_attribute(out, attribute::reflected_from, message.reflected_from, stunEncodeAddressAttr);
    return out.take();
}

} // namespace

bool stunParseMessage(byte_view datagram, StunMsg& message, bool verbose)
{
    if (verbose)
        print("Received stun message: %d bytes\n", datagram.size());
    message = {};
    if (datagram.size() < header_size) {
        print("Bad message\n");
        return false;
    }

    byte_reader in(datagram);
    message.header.type = stun_type{in.be16()};
    const std::uint16_t length = in.be16();
    std::ranges::copy(in.take(message.header.id.size()), message.header.id.begin());
    if (length != in.rest().size()) {
        print("Message header length doesn't match message size: %d - %d\n", length,
              datagram.size());
        return false;
    }

    const bool understood = decode_attributes(message, in, verbose);
    if (verbose)
        trace_decoded(message);
    return understood;
}

bytes stunEncodeMessage(const StunMsg& message, std::string_view password, bool verbose)
{
    if (verbose)
        trace_encoded(message);
    const bytes attributes = encode_attributes(message);

    // The digest covers the header as the receiver sees it, whose length counts the digest too.
    const std::size_t integrity_size = attribute_header_size + sha1_digest().size();
    const std::size_t length = attributes.size() + (password.empty() ? 0 : integrity_size);
    byte_writer out;
    out.be16(static_cast<std::uint16_t>(message.header.type));
    out.be16(static_cast<std::uint16_t>(length)).append(message.header.id).append(attributes);
    if (!password.empty())
        encode_attribute(out, attribute::message_integrity,
                         std::optional(stunComputeHmac(out.view(), password)),
                         stunEncodeIntegrityAttr);
    return out.take();
}

StunMsg stunBuildReqSimple(std::string_view username, bool change_port, bool change_ip,
                           std::uint8_t id)
{
    StunMsg request{.header = {stun_type::binding_request}};
    random_fill(request.header.id);
    if (id != 0)
        request.header.id[0] = id;
    request.change_request =
        (change_port ? change_port_flag : 0) | (change_ip ? change_ip_flag : 0);
    if (!username.empty())
        request.username = username;
    return request;
}

sha1_digest stunComputeHmac(byte_view data, std::string_view key)
{
    return hmac_sha1(as_bytes(key),
                     byte_writer().append(data).fill(shortfall(data.size(), 64)).view());
}

} // namespace pvx::dolcan
