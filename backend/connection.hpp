// The server's own connection loop over httplib's request parser: it reads every request body
// itself within the body limit, and it ends a connection whose next bytes cannot be trusted to
// start a request (a body left unread, a framing it refused), so no hidden request is ever served.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <string>

namespace backend {

// What the request being answered on this thread's connection has left on the wire.
struct ConnectionState {
    int fd = -1;
    bool bodyPending = false;  // a body was announced and not read yet
    bool closeAfter = false;   // nothing after this answer is read
};

// The state of the connection this thread is serving; null outside a request.
ConnectionState* currentConnection();

// Ends the connection once the answer is written, and says so in the answer.
void closeAfterAnswer(httplib::Response& res);

class HttpServer : public httplib::Server {
  private:
    bool process_and_close_socket(socket_t sock) override;
};

}  // namespace backend
