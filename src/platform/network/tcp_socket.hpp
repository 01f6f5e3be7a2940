#pragma once
// TCP that never waits: a connection started in the background and asked about once a frame, and
// reads and writes that take what is there and return at once. The demo talks to a sync-tracker
// editor this way between two frames, so a slow or absent editor never holds a frame up.
//
//   std::vector<TcpAddress> addresses;
//   if (!ResolveTcpAddresses("localhost", 1338, addresses, error)) ... // once: a name may take a while
//   TcpSocket socket;
//   socket.Connect(addresses[0], error);                                // returns at once
//   ... every frame:
//   if (socket.Status() == TcpSocket::CONNECTING) socket.PollConnect(error);
//   const int64_t got = socket.Receive(buffer, sizeof buffer, error);  // 0: nothing yet; -1: gone
//
// A name may stand for several addresses (localhost: ::1 and 127.0.0.1), and a program may listen on
// one of them only; the caller tries each in turn. A listener on the loopback stands in for the
// editor in tests. Main thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelv::platform {

// A looked-up address: the system's socket address bytes, and how to write it in a message.
struct TcpAddress {
  std::array<uint8_t, 128> bytes{};  // a sockaddr_in or sockaddr_in6
  uint32_t length = 0;
  std::string text;  // "127.0.0.1:1338"
};

// Looks host up (a name or a numeric address; empty means localhost): every IPv4 and IPv6 address
// it has, in the order the system prefers them. May wait on a name server: call it at start-up, not
// every frame. False with the reason in error (out untouched), also when it has none.
bool ResolveTcpAddresses(const std::string& host, uint16_t port, std::vector<TcpAddress>& out, std::string& error);

class TcpSocket {
 public:
  enum State { CLOSED, CONNECTING, CONNECTED };

  TcpSocket() = default;
  ~TcpSocket();  // Close()
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Starts connecting and returns without waiting: CONNECTING, or CONNECTED when the system could
  // tell at once. False with the reason in error when not even the attempt could start.
  bool Connect(const TcpAddress& address, std::string& error);
  // While CONNECTING: whether the other end has answered. CLOSED with the reason in error when it
  // refused or could not be reached; CONNECTING while nothing is known yet.
  State PollConnect(std::string& error);

  // Bytes taken for sending now (maybe fewer than size, maybe 0 when the system's buffer is full);
  // -1 with the reason in error when the connection is gone.
  int64_t Send(const void* data, size_t size, std::string& error);
  // Bytes read now, 0 when none have arrived; -1 with the reason in error when the other end closed
  // or the connection broke.
  int64_t Receive(void* data, size_t size, std::string& error);

  void Close();
  State Status() const { return _state; }

 private:
  friend class TcpListener;
  intptr_t _handle = -1;  // the descriptor on Linux, the SOCKET on Windows
  State _state = CLOSED;
};

// Listens on the loopback (127.0.0.1), for tests that play the other end of a connection.
class TcpListener {
 public:
  TcpListener() = default;
  ~TcpListener();  // Close()
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  // Port 0 takes any free port; Port() then says which. False with the reason in error.
  bool Listen(uint16_t port, std::string& error);
  uint16_t Port() const { return _port; }
  // A connection that is waiting, handed over as a CONNECTED socket; false when none waits now.
  bool Accept(TcpSocket& connection);
  void Close();

 private:
  intptr_t _handle = -1;
  uint16_t _port = 0;
};

}  // namespace kelv::platform
