// The serial line as the FOSSIL driver offers it. Port numbers are 0-based (0 = COM1).
// The real implementation (PortFossil) maps each port to a backend: a serial device, the
// virtual telnet modem, or a local program on a pseudo-terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace quillon {

inline constexpr std::uint16_t kFossilSignature = 0x1954;

class Fossil {
 public:
  virtual ~Fossil() = default;
  virtual std::uint16_t Init(int port) = 0;  // kFossilSignature when the port exists
  virtual void Deinit(int port) = 0;
  virtual void SetLine(int port, std::uint8_t lineByte) = 0;
  virtual void Send(int port, std::uint8_t byte) = 0;
  // Only after CharReady() was true; never waits.
  virtual std::uint8_t Receive(int port) = 0;
  virtual bool CharReady(int port) = 0;
  virtual bool Carrier(int port) = 0;
  // True while the far side has ended the call and the bytes still to be read are its
  // last words and the line's own (a modem's NO CARRIER): a routine that reads the line
  // for itself (the login) stops there and leaves them to the terminal.
  virtual bool CallEnding(int /*port*/) { return false; }
  virtual void SetDtr(int port, bool raise) = 0;
  virtual void PurgeOutput(int port) = 0;
  virtual void PurgeInput(int port) = 0;
  virtual void FlowControl(int port, std::uint8_t byte) = 0;
  virtual void Break(int port, bool on) = 0;

  // Hand-over to a child program (a protocol driver) that keeps the line open: the
  // descriptor it gets as standard input and output, carrying the clean byte stream, or
  // -1 when the port has none. EndChildLine() is called when the child has ended.
  virtual int ChildLineFd(int port) = 0;
  virtual void EndChildLine(int port) = 0;

  // The received bytes waiting, without taking them, and taking the first n of them: lets
  // the loop handle a burst with one call. A driver without a buffer of its own shows
  // none, and the caller takes bytes one by one.
  virtual std::span<const std::uint8_t> Peek(int /*port*/) { return {}; }
  virtual void Consume(int /*port*/, std::size_t /*n*/) {}

  // What the remote side may ask about the terminal (a telnet board's terminal type and
  // window size); lines that cannot tell ignore it.
  virtual void SetTerminalInfo(int /*port*/, const std::string& /*name*/, int /*rows*/) {}
  // Whether the program shows typed keys itself while there is no carrier, so a modem
  // that echoes commands can leave that to it.
  virtual void SetLocalEcho(int /*port*/, bool /*on*/) {}
  // The call's character set, for a telnet host that asks for it (CHARSET): UTF-8 or CP437.
  virtual void SetUtf8(int /*port*/, bool /*on*/) {}

  // True when everything sent has left for the line (the status's output-empty bit).
  virtual bool OutputEmpty(int /*port*/) { return true; }
};

}  // namespace quillon
