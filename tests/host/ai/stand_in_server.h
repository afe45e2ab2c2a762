#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavilo::testing {

struct RecordedRequest {
    std::string method;
    std::string target;  // as sent: a path, an absolute URL (through a proxy) or host:port (CONNECT)
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    bool hasHeader(const std::string& name) const { return headers.count(name) != 0; }
};

struct ScriptedResponse {
    int status = 200;
    std::string body;
    std::chrono::milliseconds delay{0};
    bool cutShort = false;  // announce more body than is sent, then close
};

// A tiny HTTP/1.1 server on 127.0.0.1 and an ephemeral port that plays an outside service in
// tests: it records each request and answers from a script (then from a fallback). One request
// per connection. The port can be reserved before it listens, so a first connection is refused.
class StandInServer {
  public:
    explicit StandInServer(bool listenNow = true);
    ~StandInServer();
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    void startListening();
    std::uint16_t port() const { return port_; }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

    void script(std::vector<ScriptedResponse> responses);
    void setFallback(ScriptedResponse response);
    // Decides every answer itself (the script is then unused).
    void setHandler(std::function<ScriptedResponse(const RecordedRequest&)> handler);
    std::vector<RecordedRequest> requests() const;

  private:
    void acceptLoop();
    void serve(int connection);
    ScriptedResponse answerFor(const RecordedRequest& request);

    int listener_ = -1;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::deque<ScriptedResponse> script_;
    ScriptedResponse fallback_;
    std::function<ScriptedResponse(const RecordedRequest&)> handler_;
    std::vector<RecordedRequest> requests_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

}  // namespace kavilo::testing
