/*
 * Reads SIP messages by searching their plain text, and writes messages and audio descriptions by
 * joining lines. The readers keep nothing between calls: each parses the text again, so a changed
 * text is seen at once. They build on each other: status() tells requests from answers, headers()
 * finds the lines, and parameter_of() picks tags and branches out of them.
 */
#include "tests/support/sip_text.h"

#include "common/format.h"

#include <map>
#include <ostream>

namespace pvx::test {
namespace {

std::string word_of(std::string_view text, std::size_t index)
{
    const auto all = words(text);
    return index < all.size() ? std::string(all[index]) : "";
}

std::string_view name_of(std::string_view line)
{
    return trim(split_once(line, ':').before);
}

/// The words between separators; a quoted text, as a digest's uri="sip:a;b", is never cut.
std::vector<std::string_view> unquoted_words(std::string_view text, std::string_view separators)
{
    std::vector<std::string_view> found;
    std::size_t begin = 0;
    bool quoted = false;
    // The loop runs one step past the last character, so that the end closes the last piece as a
    // separator would. Pieces of no length, as between ";" and a space, are skipped.
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (at == text.size() || (!quoted && contains(separators, text.substr(at, 1)))) {
            if (at > begin)
                found.push_back(text.substr(begin, at - begin));
            begin = at + 1;
        } else if (text[at] == '"') {
            quoted = !quoted;
        } else if (quoted && text[at] == '\\' && at + 1 < text.size()) {
            ++at; // an escaped quote ends nothing
        }
    }
    return found;
}

std::string tag_of(std::string_view address)
{
    // Starting behind the last ">" skips parameters of the URI itself:
    // "<sip:100@host;tag=x>;tag=abc" gives abc. Without a bracket rfind returns npos, npos + 1
    // wraps to 0, and the whole text is searched.
    return parameter_of(address.substr(address.rfind('>') + 1), "tag");
}

} // namespace

std::string sip_text::start_line() const
{
    return text.substr(0, text.find("\r\n"));
}

std::string sip_text::method() const
{
    return status() == 0 ? word_of(start_line(), 0) : "";
}

std::string sip_text::uri() const
{
    return status() == 0 ? word_of(start_line(), 1) : "";
}

int sip_text::status() const
{
    // The prefix with its space is 8 characters long, so the number is read from the status code
    // on. A request gives 0, which method() and uri() rely on.
    return text.starts_with("SIP/2.0 ") ? to_int(std::string_view(text).substr(8)) : 0;
}

std::vector<std::string> sip_text::headers(std::string_view name) const
{
    std::vector<std::string> values;
    // Cut at the blank line, so that no line of the body can pass for a header. If there is none,
    // npos takes the whole text.
    const std::string_view head = std::string_view(text).substr(0, text.find("\r\n\r\n"));
    for (std::string_view line : words(head, "\r\n")) {
        if (iequals(name_of(line), name))
            values.emplace_back(trim(split_once(line, ':').after));
    }
    return values;
}

std::string sip_text::header(std::string_view name) const
{
    const auto values = headers(name);
    return values.empty() ? "" : values.front();
}

std::string sip_text::body() const
{
    const auto end_of_head = text.find("\r\n\r\n");
    return end_of_head == std::string::npos ? "" : text.substr(end_of_head + 4);
}

int sip_text::cseq() const
{
    return to_int(header("CSeq"));
}

std::string sip_text::cseq_method() const
{
    return word_of(header("CSeq"), 1);
}

std::string sip_text::from_tag() const
{
    return tag_of(header("From"));
}

std::string sip_text::to_tag() const
{
    return tag_of(header("To"));
}

std::string sip_text::branch() const
{
    // With several Via lines this is the topmost, which the last sender added and whose branch
    // names the transaction.
    return parameter_of(header("Via"), "branch");
}

bool sip_text::same_transaction(const sip_text& other) const
{
    const std::string own_branch = branch();
    // Finding the branch somewhere in the other text proves nothing, but its absence saves parsing
    // the other's headers. The method has to match too, since a CANCEL carries the branch of the
    // INVITE that it cancels.
    return contains(other.text, own_branch) && own_branch == other.branch() &&
           cseq_method() == other.cseq_method();
}

std::ostream& operator<<(std::ostream& out, const sip_text& message)
{
    return out << "at " << message.time.count() << " ms:\n" << message.text;
}

std::string parameter_of(std::string_view header, std::string_view name)
{
    for (std::string_view piece : unquoted_words(header, ";,> ")) {
        // Quotes are still part of the piece here, and are trimmed from the value only. The first
        // parameter of the name wins.
        const text_halves parameter = split_once(piece, '=');
        if (iequals(parameter.before, name))
            return std::string(trim(parameter.after, "\""));
    }
    return "";
}

std::string uri_of(std::string_view address)
{
    return std::string(split_once(split_once(address, '<').after, '>').before);
}

std::string compose(std::string_view start_line, std::vector<std::string> headers,
                    const sip_extras& extras)
{
    if (!extras.body.empty())
        headers.push_back("Content-Type: " + extras.content_type);
    // Written even for an empty body, and before the extras are applied, so a test can replace it
    // with a wrong length or remove it.
    headers.push_back(format("Content-Length: %d", extras.body.size()));
    for (const std::string& extra : extras.headers) {
        // Extras are compared with the usual headers alone and added only afterwards, so two
        // extras of one name both stay.
        std::erase_if(headers,
                      [&](const auto& usual) { return iequals(name_of(usual), name_of(extra)); });
    }
    headers.insert(headers.end(), extras.headers.begin(), extras.headers.end());

    std::string text = std::string(start_line) + "\r\n";
    for (const std::string& line : headers) {
        // This drops the extras that only remove a header, and also a usual header that came
        // without a value.
        if (!trim(split_once(line, ':').after).empty())
            text += line + "\r\n";
    }
    return text + "\r\n" + extras.body;
}

std::string audio_sdp(const ipv4_endpoint& rtp, std::string_view payloads)
{
    static const std::map<std::string_view, std::string_view> names{
        {"0", "PCMU"}, {"3", "GSM"},   {"4", "G723"},
        {"8", "PCMA"}, {"18", "G729"}, {"101", "telephone-event"}};

    std::string sdp =
        format("v=0\r\no=peer 1 1 IN IP4 %s\r\ns=-\r\nc=IN IP4 %s\r\nt=0 0\r\n"
               "m=audio %d RTP/AVP %s\r\n",
               to_string(peer_media_address), to_string(rtp.address), rtp.port, payloads);
    for (std::string_view payload : words(payloads)) {
        // A payload that is not in the table still stands in the m= line, but gets no rtpmap. "0
        // 99" yields a single one, "a=rtpmap:0 PCMU/8000".
        if (names.contains(payload))
            sdp += format("a=rtpmap:%s %s/8000\r\n", payload, names.at(payload));
    }
    return sdp;
}

} // namespace pvx::test
