/*
 * Exercises the telnet codec as a plain byte transformer: Decode splits what arrives into user
 * data and replies for the peer, and Encode prepares user data for sending. Option states and
 * half-read commands live in the codec between calls, so several tests use one codec for a whole
 * conversation while the table tests take a new one per row. Replies are compared byte for byte,
 * because an answer too many can set two telnet sides answering each other forever.
 */
#include "platform/modem/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon {
namespace {

using namespace telnet;
using Bytes = std::vector<std::uint8_t>;

// Takes ints so that option constants, numbers and characters can be mixed in one list.
Bytes B(std::initializer_list<int> v) {
  Bytes b;
  for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
  return b;
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Decoded {
  // Bytes for the user go to data; replies that must be sent back to the peer go to net.
  Bytes data, net;
};

Decoded DecodeAll(TelnetCodec& c, const Bytes& in) {
  Decoded d;
  c.Decode(in.data(), in.size(), d.data, d.net);
  return d;
}

TEST(TelnetCodec, NegotiationAcceptsWhatWeSupportAndRefusesTheRest) {
  struct Case {
    Bytes in, reply;
  };
  // WILL is answered with DO or DONT, and DO with WILL or WONT, always naming the same option.
  // Refusing to turn on an option that is off still needs an answer, but a request to turn it off
  // changes nothing and gets none.
  const std::vector<Case> cases = {
      {B({kIac, kWill, kEcho}), B({kIac, kDo, kEcho})},
      {B({kIac, kWill, kSga}), B({kIac, kDo, kSga})},
      {B({kIac, kWill, kBinary}), B({kIac, kDo, kBinary})},
      {B({kIac, kDo, kBinary}), B({kIac, kWill, kBinary})},
      {B({kIac, kDo, kTtype}), B({kIac, kWill, kTtype})},
      {B({kIac, kDo, 34}), B({kIac, kWont, 34})},        // LINEMODE
      {B({kIac, kDo, kEcho}), B({kIac, kWont, kEcho})},  // we never echo
      {B({kIac, kWill, 200}), B({kIac, kDont, 200})},
      {B({kIac, kWont, kEcho}), B({})},  // already off: no answer
      {B({kIac, kDont, 200}), B({})},
  };
  for (const Case& c : cases) {
    TelnetCodec codec;
    // The casts make the bytes print as numbers; a uint8_t would come out as a character.
    EXPECT_EQ(DecodeAll(codec, c.in).net, c.reply) << int(c.in[1]) << " " << int(c.in[2]);
  }
}

TEST(TelnetCodec, RepeatedRequestsAreAnsweredOnlyOnChange) {
  TelnetCodec c;
  Bytes storm;
  for (int i = 0; i < 1000; ++i) storm = Cat(storm, B({kIac, kWill, kEcho}));
  EXPECT_EQ(DecodeAll(c, storm).net, B({kIac, kDo, kEcho}));
  EXPECT_TRUE(c.RemoteEnabled(kEcho));
  // Alternating on and off: one answer per change, never more.
  Bytes flip;
  for (int i = 0; i < 500; ++i) flip = Cat(flip, B({kIac, kWont, kEcho, kIac, kWill, kEcho}));
  // Echo is on after the storm, so the first WONT is already a change. The 500 pairs make 1000
  // changes, each answered with three bytes.
  EXPECT_EQ(DecodeAll(c, flip).net.size(), 1000u * 3);
}

TEST(TelnetCodec, TwoSidesSettleWithoutLooping) {
  TelnetCodec a, b;
  Bytes toB, toA;
  a.Start(true, toB);
  b.Start(true, toA);
  int rounds = 0;
  // Runs until neither side has anything left to say; the cap turns an endless exchange into a
  // failure instead of a hang.
  while ((!toA.empty() || !toB.empty()) && rounds < 10) {
    Bytes data, nextA, nextB;
    b.Decode(toB.data(), toB.size(), data, nextA);
    a.Decode(toA.data(), toA.size(), data, nextB);
    // Both sides have read the old messages before these are replaced, so requests cross as they
    // can on a real line.
    toA = nextA;
    toB = nextB;
    EXPECT_TRUE(data.empty());
    ++rounds;
  }
  EXPECT_LT(rounds, 10);
  EXPECT_TRUE(a.LocalEnabled(kBinary) && a.RemoteEnabled(kBinary));
  EXPECT_TRUE(a.RemoteEnabled(kEcho) == false);  // b never echoes
}

TEST(TelnetCodec, AnswersTerminalTypeAndWindowSize) {
  TelnetCodec c;
  c.SetTerminalName("VT100");
  Bytes net;
  c.SetWindowSize(80, 24, net);
  // The size is remembered all the same: the reply to DO NAWS below carries it without another
  // call.
  EXPECT_TRUE(net.empty());  // nobody asked yet
  // The request to enable the option and the question for the name arrive together, so the codec
  // must agree first and then answer with the name.
  const Bytes ttype = B({kIac, kDo, kTtype, kIac, kSb, kTtype, kTtypeSend, kIac, kSe});
  EXPECT_EQ(DecodeAll(c, ttype).net,
            Cat(Cat(B({kIac, kWill, kTtype, kIac, kSb, kTtype, 0}), Str("VT100")), B({kIac, kSe})));
  EXPECT_EQ(DecodeAll(c, B({kIac, kDo, kNaws})).net,
            B({kIac, kWill, kNaws, kIac, kSb, kNaws, 0, 80, 0, 24, kIac, kSe}));
  net.clear();
  c.SetWindowSize(80, 255, net);  // 255 is doubled inside the sub-negotiation
  EXPECT_EQ(net, B({kIac, kSb, kNaws, 0, 80, 0, 255, 255, kIac, kSe}));
}

TEST(TelnetCodec, SubnegotiationSplitAtEveryByteGivesTheSameResult) {
  // The doubled IAC between c and d is an escaped data byte and must come out as a single 255.
  const Bytes stream = Cat(Cat(Str("ab"), B({kIac, kDo, kTtype, kIac, kSb, kTtype, kTtypeSend, kIac,
                                             kSe, 'c', kIac, kIac, 'd'})),
                           Str("e"));
  TelnetCodec whole;
  const Decoded expected = DecodeAll(whole, stream);
  EXPECT_EQ(expected.data, Cat(Str("abc"), B({255, 'd', 'e'})));
  // Both parts are non-empty at every cut, so the codec has to carry its state over from inside a
  // command, an escape or a sub-negotiation.
  for (std::size_t cut = 1; cut < stream.size(); ++cut) {
    TelnetCodec c;
    Decoded d;
    c.Decode(stream.data(), cut, d.data, d.net);
    c.Decode(stream.data() + cut, stream.size() - cut, d.data, d.net);
    EXPECT_EQ(d.data, expected.data) << cut;
    EXPECT_EQ(d.net, expected.net) << cut;
  }
}

TEST(TelnetCodec, BrokenAndOverlongSubnegotiationsDoNotSwallowData) {
  TelnetCodec c;
  // A sub-negotiation cut short by a new command: the command and the data still count.
  Decoded d = DecodeAll(c, Cat(B({kIac, kSb, kTtype, 1, kIac, kWill, kEcho}), Str("hello")));
  EXPECT_EQ(d.data, Str("hello"));
  EXPECT_EQ(d.net, B({kIac, kDo, kEcho}));
  // Far too long: skipped, not answered, not kept.
  Bytes big = B({kIac, kDo, kTtype, kIac, kSb, kTtype, kTtypeSend});
  big.insert(big.end(), 100000, 'x');
  big = Cat(Cat(big, B({kIac, kSe})), Str("after"));
  d = DecodeAll(c, big);
  EXPECT_EQ(d.data, Str("after"));
  // Only the DO is answered. The oversized question gets no terminal name, and the text after its
  // end still arrives.
  EXPECT_EQ(d.net, B({kIac, kWill, kTtype}));
}

// A host that asks for CHARSET gets UTF-8 on a UTF-8 call; on a CP437 call both the option
// and any request are refused. The data around the negotiation passes untouched.
TEST(TelnetCodec, CharsetGivesUtf8OnAUtf8CallAndIsRefusedOnACp437Call) {
  const Bytes rejected = B({kIac, kSb, kCharset, kCharsetRejected, kIac, kSe});
  // The first byte of the list is the separator chosen by the host, so ";UTF-8" and " UTF-8" offer
  // the same name.
  auto request = [](const std::string& list) {
    return Cat(Cat(B({kIac, kSb, kCharset, kCharsetRequest}), Str(list)), B({kIac, kSe}));
  };
  auto accepted = [](const std::string& name) {
    return Cat(Cat(B({kIac, kSb, kCharset, kCharsetAccepted}), Str(name)), B({kIac, kSe}));
  };
  std::string longList;
  // Nine names of 11 bytes and eleven of 12 make 231 bytes, enough to push a name placed after
  // them beyond what the codec keeps.
  for (int i = 0; i < 20; ++i) longList += ";ISO-8859-" + std::to_string(i + 1);
  struct Case {
    const char* what;
    bool utf8;
    Bytes in, reply;
  };
  // The accepted name repeats the host's own spelling, so utf-8 stays in lower case. A list
  // without UTF-8 is answered with a rejection rather than silence, as is one whose UTF-8 entry
  // lies past the kept part.
  const std::vector<Case> cases = {
      {"DO on UTF-8", true, B({kIac, kDo, kCharset}), B({kIac, kWill, kCharset})},
      {"WILL on UTF-8", true, B({kIac, kWill, kCharset}), B({kIac, kDo, kCharset})},
      {"DO on CP437", false, B({kIac, kDo, kCharset}), B({kIac, kWont, kCharset})},
      {"WILL on CP437", false, B({kIac, kWill, kCharset}), B({kIac, kDont, kCharset})},
      {"request on UTF-8", true, request(";ISO-8859-1;utf-8;US-ASCII"), accepted("utf-8")},
      {"another separator", true, request(" UTF-8"), accepted("UTF-8")},
      {"with a table version", true, request("[TTABLE]\x01;UTF-8"), accepted("UTF-8")},
      {"without UTF-8", true, request(";ISO-8859-1;US-ASCII"), rejected},
      {"an empty list", true, request(""), rejected},
      {"request on CP437", false, request(";UTF-8"), rejected},
      {"UTF-8 kept in a long list", true, request(";UTF-8" + longList), accepted("UTF-8")},
      {"UTF-8 beyond what is kept", true, request(longList + ";UTF-8"), rejected},
      {"a translation table", true,
       Cat(B({kIac, kSb, kCharset, kCharsetTtableIs, 1}), B({kIac, kSe})),
       B({kIac, kSb, kCharset, kCharsetTtableRejected, kIac, kSe})},
  };
  for (const Case& c : cases) {
    TelnetCodec codec;
    codec.SetUtf8(c.utf8);
    // The letters on both sides show that the codec enters and leaves the negotiation at the right
    // byte.
    const Decoded d = DecodeAll(codec, Cat(Cat(Str("ab"), c.in), Str("cd")));
    EXPECT_EQ(d.net, c.reply) << c.what;
    EXPECT_EQ(d.data, Str("abcd")) << c.what;
  }
}

TEST(TelnetCodec, AllByteValuesRoundTripInBinaryMode) {
  TelnetCodec c;
  Bytes net;
  // Binary is agreed in both directions because the same codec encodes the bytes and then decodes
  // them.
  DecodeAll(c, B({kIac, kDo, kBinary, kIac, kWill, kBinary}));
  Bytes all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  // Outside binary mode a lone \r gains a NUL; here these four bytes must pass unchanged. The
  // total is 260 bytes, and 261 once the single 255 is doubled.
  all = Cat(all, Str("\r\r\n\r"));
  c.Encode(all.data(), all.size(), net);
  EXPECT_EQ(net.size(), all.size() + 1);  // only 255 grows
  EXPECT_EQ(DecodeAll(c, net).data, all);
}

TEST(TelnetCodec, CarriageReturnOutsideBinaryMode) {
  TelnetCodec c;
  Bytes net;
  // A \r not followed by \n is sent with a NUL, also at the end of the buffer, while \r\n stays as
  // it is. These 7 bytes therefore become 9.
  const Bytes out = Str("a\rb\r\nc\r");
  c.Encode(out.data(), out.size(), net);
  EXPECT_EQ(net, Cat(Str("a\r"), Cat(B({0}), Cat(Str("b\r\nc\r"), B({0})))));
  // Only a NUL right after \r is dropped. The last one follows \n and is kept as data.
  EXPECT_EQ(DecodeAll(c, Cat(Str("x\r"), B({0, 'y', '\r', '\n', 0}))).data,
            Cat(Str("x\ry\r\n"), B({0})));
  // The NUL may come in the next packet.
  EXPECT_EQ(DecodeAll(c, Str("z\r")).data, Str("z\r"));
  // The \r was passed on at once, so the codec must remember it to drop this NUL.
  EXPECT_EQ(DecodeAll(c, B({0, 'w'})).data, Str("w"));
}

}  // namespace
}  // namespace quillon
