/*
 * Runs the part of a connection's life that is the same on both systems: looking a name up,
 * starting a connection and settling it. The system work goes through socket_calls. Connect either
 * finishes at once or leaves the socket CONNECTING, and PollConnect then moves it to CONNECTED or
 * back to CLOSED.
 */
#include "platform/network/tcp_socket.hpp"

#include "platform/network/socket_calls.hpp"

namespace kelv::platform {

bool ResolveTcpAddresses(const std::string& host, uint16_t port, std::vector<TcpAddress>& out, std::string& error) {
  if (!socket_calls::Start(error)) return false;
  const std::string name = host.empty() ? "localhost" : host;
  std::vector<TcpAddress> found;
  std::string why;
  if (!socket_calls::LookUp(name, port, found, why)) {
    error = "cannot look up " + name + " (" + why + ")";
    return false;
  }
  if (found.empty()) {
    error = name + " has no IPv4 or IPv6 address";
    return false;
  }
  out = std::move(found);
  return true;
}

TcpSocket::~TcpSocket() { Close(); }

bool TcpSocket::Connect(const TcpAddress& address, std::string& error) {
  // An earlier connection is dropped first, so one object can try the looked-up addresses in turn.
  Close();
  if (!socket_calls::Start(error)) return false;
  _handle = socket_calls::Open(address, error);
  if (_handle == -1) return false;
  switch (socket_calls::BeginConnect(_handle, address, error)) {
    case socket_calls::Begun::CONNECTED: _state = CONNECTED; return true;
    case socket_calls::Begun::CONNECTING: _state = CONNECTING; return true;
    case socket_calls::Begun::FAILED: break;
  }
  // The socket was made but its attempt failed: the handle is given back, and error keeps
  // BeginConnect's reason.
  Close();
  return false;
}

TcpSocket::State TcpSocket::PollConnect(std::string& error) {
  // A settled state is returned without asking the system, leaving error alone.
  if (_state != CONNECTING) return _state;
  switch (socket_calls::ConnectOutcome(_handle, error)) {
    case socket_calls::Outcome::PENDING: return CONNECTING;
    case socket_calls::Outcome::CONNECTED: _state = CONNECTED; return CONNECTED;
    case socket_calls::Outcome::FAILED: break;
  }
  Close();
  return CLOSED;
}

void TcpSocket::Close() {
  // -1 means no handle, so a repeated Close, such as the destructor's, closes nothing twice.
  if (_handle != -1) socket_calls::Close(_handle);
  _handle = -1;
  _state = CLOSED;
}

TcpListener::~TcpListener() { Close(); }

void TcpListener::Close() {
  if (_handle != -1) socket_calls::Close(_handle);
  _handle = -1;
  _port = 0;
}

}  // namespace kelv::platform
