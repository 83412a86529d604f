/*
 * Checks the small parts the socket classes rest on: address text and its parsing, the word
 * splitter, address objects, exception texts and the ring buffer of TcpSocket. The cases share no
 * state and none makes a connection. The one that opens sockets uses a name that cannot resolve
 * and reads the reason from a log sink handed to the reactor.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <string>

#include "client/net/NetTestSupport.h"
#include "net/Ipv4Address.h"
#include "net/SocketException.h"
#include "net/SocketHandler.h"
#include "net/SocketUtility.h"
#include "net/TcpSocket.h"

using namespace SocketBasic;

namespace {

// Four dotted numbers and nothing else count: three or five parts, letters, empty text and even
// one trailing blank are refused.
TEST(SocketUtilityTest, Ipv4Text)
{
    struct Case
    {
        const char* text;
        bool ipv4;
    } cases[] = {{"1.2.3.4", true}, {"1.2.3", false},          {"1.2.3.4.5", false}, {"a.b.c.d", false},
                 {"", false},       {"255.255.255.255", true}, {"1.2.3.4 ", false}};
    for (const Case& c : cases)
        EXPECT_EQ(Utility::isipv4(c.text), c.ipv4) << "'" << c.text << "'";
}

TEST(SocketUtilityTest, DottedTextIsParsedWithoutALookup)
{
    struct sockaddr_in address;
    ASSERT_TRUE(Utility::u2ip("10.0.0.1", address));
    const auto* bytes = reinterpret_cast<const unsigned char*>(&address.sin_addr);
    EXPECT_EQ(kite::test::hexOf(std::string(reinterpret_cast<const char*>(bytes), 4)), "0A 00 00 01");
    EXPECT_EQ(address.sin_family, AF_INET);
    unsigned long number = 0;
    ASSERT_TRUE(Utility::u2ip("127.0.0.1", number));
    // The numeric overload gives network order as well, hence the htonl around the constant.
    EXPECT_EQ(number, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(Utility::l2string(-42), "-42");
}

TEST(SocketUtilityTest, ParseSplitsWordsAtSeparatorsAndBlanks)
{
    // The dot is the given separator, and blanks and the tab split too. The two dots in a row give
    // no empty word between 7 and 9.
    Parse parse("  12.x\t7..9", ".");
    EXPECT_EQ(parse.getvalue(), 12);
    EXPECT_EQ(parse.getword(), "x");
    EXPECT_EQ(parse.getvalue(), 7);
    EXPECT_EQ(parse.getword(), "9");
    // Past the end a word is "" and a value is 0, so a 0 from getvalue does not by itself prove
    // that a number was there.
    EXPECT_EQ(parse.getword(), "");
    EXPECT_EQ(parse.getvalue(), 0);
}

TEST(SocketUtilityTest, Ipv4AddressConvertCompareCopy)
{
    Ipv4Address loopback("127.0.0.1", 80);
    ASSERT_TRUE(loopback.IsValid());
    EXPECT_EQ(loopback.Convert(true), "127.0.0.1:80");
    EXPECT_EQ(loopback.Convert(false), "127.0.0.1");
    EXPECT_EQ(loopback.GetPort(), 80);
    EXPECT_EQ(static_cast<socklen_t>(loopback), 16u);
    auto copy = loopback.GetCopy();
    EXPECT_TRUE(copy->IsValid());
    EXPECT_TRUE(loopback == *copy);
    // Changing the copy's port must not touch the original; the two then differ only in 80 against
    // 81, so the comparison has to cover the port.
    copy->SetPort(81);
    EXPECT_FALSE(loopback == *copy);
    Ipv4Address any(static_cast<unsigned short>(5));
    EXPECT_EQ(any.Convert(true), "0.0.0.0:5");
}

// A name that cannot resolve (the .invalid domain never does) gives an address that is not
// valid, and opening with it fails before any descriptor is made.
TEST(SocketUtilityTest, UnresolvableHostIsNotValidAndCannotBeOpened)
{
    Ipv4Address nowhere("no-such-host.invalid", 80);
    EXPECT_FALSE(nowhere.IsValid());

    // Gathers each error as "call:text;" for searching afterwards. It is declared before the
    // reactor that gets its address, so it is destroyed after it.
    struct Sink : StdLog
    {
        std::string seen;
        void error(ISocketHandler*, Socket*, const std::string& call, int, const std::string& sysErr,
                   loglevel_t) override
        {
            seen += call + ":" + sysErr + ";";
        }
    } sink;
    SocketHandler reactor(&sink);
    TcpSocket socket(reactor);
    EXPECT_FALSE(socket.Open(nowhere));
    EXPECT_EQ(socket.GetSocket(), -1);
    // The failed Open also leaves the socket asking to be closed and deleted, although it never
    // had a descriptor.
    EXPECT_TRUE(socket.CloseAndDelete());
    EXPECT_NE(sink.seen.find("Open:Invalid SocketAddress"), std::string::npos) << sink.seen;

    TcpSocket byName(reactor);
    EXPECT_FALSE(byName.Open("no-such-host.invalid", 80));
    EXPECT_EQ(byName.GetSocket(), -1);
}

TEST(SocketUtilityTest, ExceptionTexts)
{
    Exception error("boom");
    EXPECT_EQ(error.ToString(), "boom");
    EXPECT_EQ(error.Stack(), "Not available");
    EXPECT_EQ(Utility::Stack(), "Not available");
}

TEST(CircularBufferTest, WritesWrapAndStayReadableAsOneRun)
{
    TcpSocket::CircularBuffer ring(8);
    const char* base = ring.GetStart();
    EXPECT_TRUE(ring.Write("abcdef", 6));
    EXPECT_FALSE(ring.Write("xyz", 3)); // 9 > 8: nothing written
    EXPECT_EQ(ring.GetLength(), 6u);
    char out[16] = {0};
    // Taking 4 of the 6 bytes leaves "ef" just before position 6 of 8. Of the next six bytes, two
    // fit up to the end and four wrap to the start.
    ASSERT_TRUE(ring.Read(out, 4));
    EXPECT_EQ(std::string(out, 4), "abcd");
    // Crosses the end of the ring.
    ASSERT_TRUE(ring.Write("123456", 6));
    EXPECT_EQ(ring.GetLength(), 8u);
    EXPECT_EQ(ring.Space(), 0u);
    EXPECT_EQ(std::string(ring.GetStart(), ring.GetLength()), "ef123456");
    // Asking for 9 of 8 bytes fails as a whole and takes nothing, so the read after it still gets
    // all 8.
    EXPECT_FALSE(ring.Read(out, 9));
    ASSERT_TRUE(ring.Read(out, 8));
    EXPECT_EQ(std::string(out, 8), "ef123456");
    EXPECT_EQ(ring.GetLength(), 0u);
    // Empty again: both positions back at the start.
    ASSERT_TRUE(ring.Write("zz", 2));
    EXPECT_EQ(ring.GetStart(), base);
    // A null target drops the byte without copying it anywhere.
    ASSERT_TRUE(ring.Read(nullptr, 1));
    EXPECT_EQ(std::string(ring.GetStart(), 1), "z");
    // Only accepted writes count, 6 + 6 + 2 = 14; the refused 3 bytes are left out and reads do
    // not lower the sum.
    EXPECT_EQ(ring.ByteCounter(), 14u);
    ring.Reset();
    EXPECT_EQ(ring.GetLength(), 0u);
    EXPECT_EQ(ring.Space(), 8u);
}

} // namespace
