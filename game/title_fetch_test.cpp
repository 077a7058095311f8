// The request parts taken from a game address, the header block, and the incremental title
// search checked against the plain "read everything, then search" on many chunkings.
#include "game/title_fetch.h"

#include <gtest/gtest.h>

#include "site/address_text.h"

#include <climits>
#include <cstring>
#include <random>
#include <vector>

using namespace qv::game;

namespace {

// Makes UTF-16 text comparable and printable as plain char strings. Code units from 0x80 up all
// become '?', so two different non-ASCII texts of the same length would compare equal; the tests
// here pass it ASCII text only.
std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// One address with what the two splitting steps leave behind. The second step edits the host in
// place, so the host has two expected values: "res.example.com:8080" after the first step,
// "res.example.com" with port 8080 after the second.
struct SplitCase {
  const char* label;
  std::u16string url;
  bool ok;
  std::u16string host;  // after SplitUrl
  std::u16string path;
  std::u16string bare_host;  // after SplitHostPort
  int port;
};

TEST(GameTitleRequestParts, SplitUrlAndPort) {
  const SplitCase cases[] = {
      {"scheme, host, port 8080, path with query", u"http://res.example.com:8080/game/start.php?sid=7&x=%20", true,
       u"res.example.com:8080", u"/game/start.php?sid=7&x=%20", u"res.example.com", 8080},
      {"scheme and host alone", u"http://res.example.com", true, u"res.example.com", u"", u"res.example.com", 0},
      {"host with trailing slash", u"http://res.example.com/", true, u"res.example.com", u"/", u"res.example.com", 0},
      {"no scheme", u"res.example.com/game?a=1", true, u"res.example.com", u"/game?a=1", u"res.example.com", 0},
      {"other scheme kept", u"https://res.example.com/game", true, u"https:", u"//res.example.com/game", u"https", 0},
      {"scheme in capitals kept", u"HTTP://res.example.com/g", true, u"HTTP:", u"//res.example.com/g", u"HTTP", 0},
      {"scheme found after other text", u"xx http://h.example/p", true, u"h.example", u"/p", u"h.example", 0},
      {"first http:// only", u"http://h.example/r?u=http://other/x", true, u"h.example", u"/r?u=http://other/x",
       u"h.example", 0},
      {"colon without digits", u"http://h.example:/p", true, u"h.example:", u"/p", u"h.example", 0},
      {"colon and letters", u"http://h.example:abc/p", true, u"h.example:abc", u"/p", u"h.example", 0},
      {"digits then letters", u"http://h.example:81xy/p", true, u"h.example:81xy", u"/p", u"h.example", 81},
      {"leading blanks and sign", u"http://h.example: \t+82/p", true, u"h.example: \t+82", u"/p", u"h.example", 82},
      {"negative port", u"http://h.example:-1/p", true, u"h.example:-1", u"/p", u"h.example", -1},
      {"second colon ends the number", u"http://h.example:83:84/p", true, u"h.example:83:84", u"/p", u"h.example", 83},
      {"port beyond 16 bits passes through", u"http://h.example:70000", true, u"h.example:70000", u"", u"h.example",
       70000},
      {"port saturates high", u"http://h.example:99999999999999", true, u"h.example:99999999999999", u"", u"h.example",
       INT_MAX},
      {"port saturates low", u"http://h.example:-99999999999999", true, u"h.example:-99999999999999", u"", u"h.example",
       INT_MIN},
      {"scheme only", u"http://", true, u"", u"", u"", 0},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Fresh strings for each row: SplitUrl does not write the path when the address has no "/", so
    // a string shared between rows would still hold the path of the row before.
    std::u16string host, path;
    EXPECT_EQ(SplitUrl(c.url, host, path), c.ok);
    // Must be checked before the SplitHostPort call below, which erases the host from its first
    // colon on.
    EXPECT_EQ(Narrow(host), Narrow(c.host));
    EXPECT_EQ(Narrow(path), Narrow(c.path));
    EXPECT_EQ(SplitHostPort(host), c.port);
    EXPECT_EQ(Narrow(host), Narrow(c.bare_host));
  }
}

// The marker texts show that an empty address returns before either output is written; with empty
// strings to start from, a cleared output would look the same as an untouched one.
TEST(GameTitleRequestParts, EmptyAddressLeavesOutputsAlone) {
  std::u16string host = u"keep-host", path = u"/keep-path";
  EXPECT_FALSE(SplitUrl(u"", host, path));
  EXPECT_EQ(Narrow(host), "keep-host");
  EXPECT_EQ(Narrow(path), "/keep-path");
}

// Here the call succeeds and still writes only one output: the host is assigned, while the path
// keeps its earlier value. A caller that reuses its path string has to clear it first.
TEST(GameTitleRequestParts, NoSlashLeavesPathAsItWas) {
  std::u16string host, path = u"/earlier";
  EXPECT_TRUE(SplitUrl(u"http://h.example:9", host, path));
  EXPECT_EQ(Narrow(host), "h.example:9");
  EXPECT_EQ(Narrow(path), "/earlier");
}

// The whole block is compared, so the order of the headers, the line ends and the closing empty
// line (the second "\r\n" after Keep-Alive) are all fixed by this test.
TEST(GameTitleRequestParts, HeaderBlockByteForByte) {
  EXPECT_EQ(Narrow(TitleRequestHeaders(u"res.example.com")),
            "Referer: res.example.com\r\nContent-Type: application/x-www-form-urlencoded\r\n"
            "Accept: */*\r\nConnection: Keep-Alive\r\n\r\n");
}

// The rows pin the edges of the range: U+001F and U+007F count as control characters, while the
// space U+0020 and U+0085 do not. The NUL row gives its length of 3, because a string built from
// the bare literal would end at the zero.
TEST(GameTitleRequestParts, ControlCharactersInHost) {
  struct Row {
    const char* label;
    std::u16string host;
    bool bad;
  } rows[] = {
      {"plain", u"res.example.com", false},
      {"CR LF header", u"res.example.com\r\nX-Evil: 1", true},
      {"LF alone", u"a\nb", true},
      {"tab", u"a\tb", true},
      {"NUL", std::u16string(u"a\0b", 3), true},
      {"unit separator", u"a\x1f", true},
      {"DEL", u"a\x7f", true},
      {"space is allowed", u"a b", false},
      {"non-ASCII is allowed", u"\u00e9\u4e2d", false},
      {"NEL U+0085 is not below U+0020", u"a\u0085", false},
  };
  for (const Row& r : rows) EXPECT_EQ(qv::site::HasControlCharacter(r.host), r.bad) << r.label;
}

// The same check on whole addresses, from the scheme to the last character. Escapes such as %0D%0A
// pass because they are printable characters here; nothing is decoded before the check.
TEST(GameTitleRequestParts, ControlCharactersAnywhereInTheAddress) {
  struct Row {
    const char* label;
    std::u16string url;
    bool bad;
  } rows[] = {
      {"plain with query", u"http://h.example:81/game/p.php?a=1&b=%0D%0A", false},
      {"CR LF in the path", u"http://h.example/x HTTP/1.1\r\nHost: other\r\n\r\nGET /second", true},
      {"CR LF in the query", u"http://h.example/x?a=\r\nX: 1", true},
      {"CR in the path", u"http://h.example/a\rb", true},
      {"LF in the query", u"http://h.example/a?b=\n", true},
      {"NUL in the path", std::u16string(u"http://h.example/a\0b", 20), true},
      {"TAB in the query", u"http://h.example/a?b=\t", true},
      {"DEL at the end", u"http://h.example/a\x7f", true},
      {"control character in the scheme", u"ht\x01tp://h.example/", true},
      {"percent-escaped CR LF is text", u"http://h.example/a%0d%0a", false},
  };
  for (const Row& r : rows) EXPECT_EQ(qv::site::HasControlCharacter(r.url), r.bad) << r.label;
}

// A missing title (nullopt) and an empty one ("") are different results, so the expected value is
// an optional and not a plain string.
struct BodyCase {
  const char* label;
  std::string body;
  std::optional<std::string> title;
};

// These rows settle what the reference search means before the scanner is compared with it. In
// "</title>x<title>Real</title>" the opening tag is at 9, so the closing tag is sought from 16 on
// and found at 20, which gives the four bytes "Real"; the earlier closing tag is never looked at.
TEST(GameTitleSearch, WholeBodyTable) {
  const BodyCase cases[] = {
      {"plain", "<html><head><title>Game</title></head>", std::string("Game")},
      {"no title", "<html><head></head></html>", std::nullopt},
      {"empty title", "<title></title>", std::string("")},
      {"capital tags", "<TITLE>Game</TITLE>", std::nullopt},
      {"opening without closing", "<title>Game", std::nullopt},
      {"two titles", "<title>One</title><title>Two</title>", std::string("One")},
      {"closing before opening", "</title>x<title>Real</title>", std::string("Real")},
      {"closing overlapping the opening does not count", "<title/title>x</title>", std::nullopt},
      {"nested opening", "<title>a<title>b</title>", std::string("a<title>b")},
      {"line breaks kept", "<title>\r\n A \n</title>", std::string("\r\n A \n")},
      {"entities kept", "<title>&amp;</title>", std::string("&amp;")},
  };
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(FindTitleInBody(c.body), c.title);
  }
}

// The plain search: each chunk up to its first zero byte appended, then one search.
std::optional<std::string> NaiveTitle(const std::vector<std::string>& chunks) {
  std::string body;
  // c_str() is what applies the zero-byte rule: append stops at the first zero of the chunk.
  // Appending the string itself would take the bytes behind the zero too, and the reference would
  // no longer match FeedChunk.
  for (const std::string& c : chunks) body.append(c.c_str());
  return FindTitleInBody(body);
}

std::optional<std::string> ScannedTitle(const std::vector<std::string>& chunks) {
  TitleScanner scan;
  for (const std::string& c : chunks) {
    // Stops the way a reader of the network should. The result does not depend on it, since the
    // scanner ignores further text in both of its final states.
    if (scan.Done()) break;
    scan.FeedChunk(c.data(), c.size());
  }
  return scan.Title();
}

// Splits the body at the given offsets, which must be in ascending order and not beyond its end.
// Equal offsets, 0 and the body's size are allowed and yield empty chunks: "abcdef" with cuts 2
// and 2 gives "ab", "" and "cdef".
std::vector<std::string> Cut(const std::string& body, const std::vector<std::size_t>& cuts) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (std::size_t c : cuts) {
    out.push_back(body.substr(at, c - at));
    at = c;
  }
  out.push_back(body.substr(at));
  return out;
}

// Where a body holds a zero byte, the right title depends on the cuts. "<ti", zero,
// "tle>x</title>..." has no title when fed whole, but cut at 4 the zero drops nothing behind it,
// the pieces join to "<title>" and the title is "x". That is why the reference is computed per
// chunking and not once per body.
const std::vector<std::string>& SampleBodies() {
  static const std::vector<std::string> bodies = {
      "<html><head><title>Game</title></head>",
      "<title></title>",
      "<TITLE>x</TITLE><title>y</title>",
      "<title>never closed",
      "</title><title>after</title>",
      "<title>One</title><title>Two</title>",
      "<<title>>t<</title>>",
      "<title<title>ab</titl</title>",
      std::string("<ti\0tle>x</title><title>y</title>", 33),
      std::string("<title>a\0b</title>c</title>", 27),
      std::string("\0<title>hidden</title>", 22),
      "<title>\xe4\xb8\xad\xe6\x96\x87</title>",
      "<title/title></title>",
  };
  return bodies;
}

TEST(GameTitleSearch, AgreesWithPlainSearchOnEveryOneAndTwoCutChunking) {
  for (const std::string& body : SampleBodies()) {
    SCOPED_TRACE(testing::PrintToString(body));
    EXPECT_EQ(ScannedTitle({body}), NaiveTitle({body}));
    // Both ends are included, so empty first and last chunks occur, and b starting at a adds an
    // empty middle one. The 15 bytes of "<title></title>" give 16 single cuts and 136 pairs.
    for (std::size_t a = 0; a <= body.size(); ++a) {
      EXPECT_EQ(ScannedTitle(Cut(body, {a})), NaiveTitle(Cut(body, {a}))) << "cut at " << a;
      for (std::size_t b = a; b <= body.size(); ++b)
        ASSERT_EQ(ScannedTitle(Cut(body, {a, b})), NaiveTitle(Cut(body, {a, b}))) << "cuts " << a << ", " << b;
    }
    // One byte per chunk: the opening tag is complete only when its ">" arrives, with the six
    // bytes before it coming from the scanner's carry. A chunk that is just a zero byte counts as
    // empty.
    std::vector<std::size_t> bytewise;
    for (std::size_t i = 1; i < body.size(); ++i) bytewise.push_back(i);
    EXPECT_EQ(ScannedTitle(Cut(body, bytewise)), NaiveTitle(Cut(body, bytewise))) << "byte by byte";
  }
}

TEST(GameTitleSearch, AgreesWithPlainSearchOnRandomBodiesAndChunkings) {
  // A fixed seed and plain remainders instead of library distributions give the same bodies on
  // every platform, so a round number from a failure can be reproduced.
  std::mt19937 rng(20240601);
  const std::vector<std::string> pieces = {"<title>", "</title>",           "<", "/",     "t",  "i",  "title",
                                           ">",       std::string(1, '\0'), "x", "<titl", "e>", "</t"};
  int found = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string body;
    const int n = static_cast<int>(rng() % 14);
    for (int i = 0; i < n; ++i) body += pieces[rng() % pieces.size()];
    std::vector<std::size_t> cuts;
    for (std::size_t at = 0; body.size() > 0;) {
      // Steps of 1 to 6 bytes keep each chunk shorter than the seven bytes of "<title>". An
      // opening tag is therefore never whole within a chunk here, and the scanner can find it only
      // across the seam of carried and new bytes.
      at += 1 + rng() % 6;
      if (at >= body.size()) break;
      cuts.push_back(at);
    }
    const std::vector<std::string> chunks = Cut(body, cuts);
    const std::optional<std::string> naive = NaiveTitle(chunks);
    if (naive) ++found;
    ASSERT_EQ(ScannedTitle(chunks), naive) << "round " << round << " body " << testing::PrintToString(body);
  }
  // Guards the comparison itself: if hardly any body held a title, the loop would pass by
  // comparing nothing with nothing.
  EXPECT_GT(found, 1000) << "the random bodies should often hold a title";
}

TEST(GameTitleSearch, ZeroByteDropsTheRestOfItsChunkOnly) {
  // The zero byte hides the title behind it in the same chunk, not in the next chunk.
  const std::vector<std::string> same = {std::string("a\0<title>x</title>", 18)};
  EXPECT_EQ(ScannedTitle(same), std::nullopt);
  const std::vector<std::string> next = {std::string("a\0junk", 6), "<title>x</title>"};
  EXPECT_EQ(ScannedTitle(next), std::optional<std::string>("x"));
  // A zero byte can also join tag pieces: "<ti" + "tle>" across the dropped text.
  const std::vector<std::string> joined = {std::string("<ti\0zz", 6), "tle>y</title>"};
  // Traces the seam: the carry holds "<ti", the first six new bytes "tle>y<" are put behind it,
  // and the tag is found at 0. It ends 0 + 7 - 3 = 4 bytes into the new chunk, so the title starts
  // at "y".
  EXPECT_EQ(ScannedTitle(joined), std::optional<std::string>("y"));
}

// A chunk is searched eight bytes at a time: the tag, a lone "<" and the zero byte that ends the
// chunk are found at every offset from a word's start, in a long chunk and across a chunk's end.
TEST(GameTitleSearch, TagsAndZeroBytesAtEveryOffsetOfALongChunk) {
  struct Mark {
    const char* label;
    std::string text;
  };
  const Mark marks[] = {
      {"title", "<title>t</title>"},
      {"lone '<' before the title", "<<title>u</title>"},
      {"zero byte before the title", std::string("\0<title>v</title>", 17)},
      {"zero byte inside the opening tag", std::string("<tit\0le>w</title>", 18)},
      {"zero byte inside the title", std::string("<title>x\0y</title>", 19)},
  };
  for (const Mark& m : marks) {
    SCOPED_TRACE(m.label);
    // Forty offsets take the mark through each position of an eight-byte and of a sixteen-byte
    // step at least twice. The replacement keeps the body at 80 bytes, and the filler 'h' is
    // neither of the bytes searched for.
    for (std::size_t at = 0; at < 40; ++at) {
      std::string body(80, 'h');
      body.replace(at, m.text.size(), m.text);
      EXPECT_EQ(ScannedTitle({body}), NaiveTitle({body})) << "at " << at;
      const std::vector<std::string> split = Cut(body, {at + 3});
      EXPECT_EQ(ScannedTitle(split), NaiveTitle(split)) << "at " << at << ", cut three bytes in";
    }
  }
}

TEST(GameTitleSearch, MemoryStaysSmallBeforeTheTitleAndStopsAfterIt) {
  TitleScanner scan;
  const std::string filler(10240, 'a');
  std::size_t most = 0;
  for (int i = 0; i < 2000; ++i) {  // about 20 MB without a title
    scan.FeedChunk(filler.data(), filler.size());
    // Measured after each chunk, when at most the last six bytes may remain as the possible start
    // of an opening tag.
    most = std::max(most, scan.HeldBytes());
  }
  EXPECT_LE(most, 6u);
  scan.Feed("<title>Near the end</title>");
  EXPECT_TRUE(scan.Done());
  EXPECT_EQ(scan.Title(), std::optional<std::string>("Near the end"));
  scan.Feed("<title>later</title>");
  EXPECT_EQ(scan.Title(), std::optional<std::string>("Near the end"));
}

TEST(GameTitleSearch, LongTitleKeptWhole) {
  std::string title(200000, 'T');
  std::vector<std::string> chunks;
  const std::string body = "<title>" + title + "</title>rest";
  for (std::size_t at = 0; at < body.size(); at += 10240) chunks.push_back(body.substr(at, 10240));
  EXPECT_EQ(ScannedTitle(chunks), std::optional<std::string>(title));
}

// Cuts the body into pieces of kTitleChunkBytes, the last one possibly shorter. An empty body
// gives no chunk at all, unlike Cut, which returns one empty chunk.
std::vector<std::string> TenKilobyteChunks(const std::string& body) {
  std::vector<std::string> chunks;
  for (std::size_t at = 0; at < body.size(); at += 10240) chunks.push_back(body.substr(at, 10240));
  return chunks;
}

TEST(GameTitleSearch, TitleLengthBound) {
  // Most rows are built from the constant and would follow a changed value unnoticed; this line
  // makes such a change fail.
  ASSERT_EQ(kMaxTitleBytes, 1048576u);
  const std::size_t kMax = kMaxTitleBytes;
  struct Row {
    const char* label;
    std::string body;
    std::optional<std::size_t> length;  // of the title found; nullopt: no title
  } rows[] = {
      {"200,000 bytes", "<title>" + std::string(200000, 'a') + "</title>", 200000},
      {"one byte below the bound", "<title>" + std::string(kMax - 1, 'a') + "</title>", kMax - 1},
      {"exactly the bound", "<title>" + std::string(kMax, 'a') + "</title>x", kMax},
      {"one byte over the bound", "<title>" + std::string(kMax + 1, 'a') + "</title>", std::nullopt},
      {"closing tag cut by the bound", "<title>" + std::string(kMax + 4, 'a') + "</title>", std::nullopt},
      {"over the bound, a later title does not count",
       "<title>" + std::string(kMax + 1, 'a') + "</title><title>b</title>", std::nullopt},
      {"no closing tag at all", "<title>" + std::string(kMax + 100, 'a'), std::nullopt},
      {"the bound counts from the first opening tag",
       std::string(kMax, 'x') + "<title>" + std::string(kMax, 'a') + "</title>", kMax},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    const std::optional<std::string> whole = FindTitleInBody(r.body);
    // Only lengths are compared, so a failure does not print titles of a megabyte.
    EXPECT_EQ(whole ? std::optional<std::size_t>(whole->size()) : std::nullopt, r.length);
    const std::optional<std::string> scanned = ScannedTitle(TenKilobyteChunks(r.body));
    EXPECT_EQ(scanned ? std::optional<std::size_t>(scanned->size()) : std::nullopt, r.length);
    // Cuts around the bound, where the closing tag may start in one chunk and end in the next.
    const std::size_t open = r.body.find("<title>") + 7;
    // Runs from 8 bytes before the bound to 9 behind it, around a closing tag that starts exactly
    // at the bound. Cut 3 bytes into that tag, the scanner holds kMax + 3 bytes, searches again
    // from kMax - 4 and finds the tag at kMax, which still counts. Bodies that end before this
    // range, such as the 200,000 byte one, skip the loop.
    for (std::size_t cut = open + kMax - 8; cut <= open + kMax + 9 && cut < r.body.size(); ++cut) {
      const std::optional<std::string> two = ScannedTitle(Cut(r.body, {cut}));
      ASSERT_EQ(two ? std::optional<std::size_t>(two->size()) : std::nullopt, r.length) << "cut at " << cut;
    }
  }
}

TEST(GameTitleSearch, EndlessTitleStopsReadingInBoundedMemory) {
  TitleScanner scan;
  const std::string filler(10240, 't');
  scan.Feed("<html><title>");
  std::size_t chunks = 0, most = 0;
  // The chunk limit makes a scanner that never finishes fail the test instead of hanging it.
  while (!scan.Done() && chunks < 100000) {  // up to 1 GB of title text
    scan.FeedChunk(filler.data(), filler.size());
    most = std::max(most, scan.HeldBytes());
    ++chunks;
  }
  EXPECT_TRUE(scan.Done()) << "reading stops";
  EXPECT_EQ(scan.Title(), std::nullopt) << "the page has no title";
  // The division rounds up: 1,048,584 bytes in chunks of 10,240 make 103. After 102 chunks
  // 1,044,480 bytes are held; the next one adds the 4,104 that still fit, and the full candidate
  // without a closing tag ends the search.
  EXPECT_EQ(chunks, (kMaxTitleBytes + 8 + filler.size() - 1) / filler.size()) << "stops once the bound is passed";
  EXPECT_LE(most, kMaxTitleBytes + 8);
  EXPECT_EQ(scan.HeldBytes(), 0u) << "the candidate is released";
  // One huge piece of text is never taken in whole.
  TitleScanner big;
  // One call goes through both stages: the opening tag is found, then the text behind it is cut to
  // the bound plus the closing tag's 8 bytes before it is appended, and finally dropped.
  big.Feed("<title>" + std::string(3 * kMaxTitleBytes, 'u'));
  EXPECT_TRUE(big.Done());
  EXPECT_EQ(big.Title(), std::nullopt);
  EXPECT_EQ(big.HeldBytes(), 0u);
}

}  // namespace
