// A web server played by the test, on a free port of the loopback interface. Call serve() from
// stepped_clock::neighbours.
#pragma once

#include "common/socket.h"

#include <map>

namespace pvx::test {

class scripted_web_server {
public:
    struct request {
        std::string method;
        std::string target; // the path with its query
        std::string body;
        std::string text; // all of it, as it came
    };

    enum class role { local_server, other_server };

    /// The local server stands in for port 80 through PVX_HTTP_PORT while it lives.
    explicit scripted_web_server(role what = role::local_server);
    scripted_web_server(const scripted_web_server&) = delete;
    ~scripted_web_server();

    std::uint16_t port() const { return port_; }

    /// Answers every request for the path, whatever its query, with 200. Others get 404.
    void page(const std::string& path, std::string_view body);

    /// The whole answer, as it is to be sent.
    void answer(const std::string& path, std::string_view text);

    /// Takes the request and then neither answers nor closes.
    void never_answer(const std::string& path);

    /// Sends the start, and then the filler over and over.
    void answer_without_end(const std::string& path, std::string_view start,
                            std::string_view filler);

    /// Connections are refused from now on.
    void stop();

    void serve();

    const std::vector<request>& requests() const { return requests_; }

    /// The requests since the last call, as in "GET /a.xml?x=1" or "POST /b.xml name=value".
    std::vector<std::string> take_requests();

private:
    struct script {
        std::string text;
        std::string filler;
        bool closes = true;
    };

    struct connection {
        unique_fd socket;
        std::string received;
        std::optional<script> rest; // of the answer, once the request is complete
    };

    void serve(connection& client);

    role role_;
    unique_fd listener_;
    std::uint16_t port_ = 0;
    std::map<std::string, script> scripts_;
    std::vector<connection> connections_;
    std::vector<request> requests_;
};

} // namespace pvx::test
