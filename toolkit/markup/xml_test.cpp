/*
 * Checks the XML reader from outside, through ParseXml and the tree it returns. Table tests cover
 * documents that must parse, documents that must fail with a given error kind, and the decoding of
 * attribute values; two further tests check tree navigation and the line and column of elements,
 * attributes and faults. The results hold views into the parsed bytes, so the text of each case
 * has to live as long as its result.
 */
#include "toolkit/markup/xml.h"

#include <gtest/gtest.h>

#include <string>

namespace qv::markup {
namespace {

// Builds a single chain of elements, so the argument equals the deepest nesting level: 2 gives
// "<a><a></a></a>".
std::string Nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<a>";
  for (int i = 0; i < depth; ++i) s += "</a>";
  return s;
}

TEST(MarkupXml, AcceptedDocuments) {
  struct Row {
    const char* label;
    // A std::string and not a const char*, because one row contains a NUL byte. That row passes
    // its length by hand: 3 bytes before the tag, 9 for the tag and 2 after it make 14.
    std::string text;
    const char* rootName;
    // Direct children, not the whole subtree: the nested row expects 1 although its root has 255
    // elements below it.
    size_t children;
  } rows[] = {
      {"empty element", "<Window/>", "Window", 0},
      {"white space before the tag end", "<Window \t\r\n/>", "Window", 0},
      {"declaration and comment first", "<?xml version=\"1.0\" encoding=\"GBK\"?><!-- c --><Window></Window>", "Window",
       0},
      {"byte-order mark skipped", "\xEF\xBB\xBF<Window/>", "Window", 0},
      {"control characters count as white space", std::string("\x01\x1F <Window/>\x10\0", 14), "Window", 0},
      {"leading text ignored", "<Window>some text<A/></Window>", "Window", 1},
      {"leading text around a comment ignored", "<Window>one<!-- x -->two<A/></Window>", "Window", 1},
      {"text-only content ignored", "<Window> just text </Window>", "Window", 0},
      {"comment ends at the first ->", "<!- x -><Window/>", "Window", 0},
      {"comments and PIs between children", "<W><A/><!--c--><?p x?>\r\n<B></B></W>", "W", 2},
      {"elements after the root read and dropped", "<W/><X a=\"1\"><Y/></X><!--c-->", "W", 0},
      {"names with digits, _ and :", "<a_1:b x:y_2=\"v\"/>", "a_1:b", 0},
      {"space around =", "<W a = \"v\"/>", "W", 0},
      {"nested exactly to the bound", Nested(kMaxDepth), "a", 1},
  };
  for (const Row& r : rows) {
    ParseResult p = ParseXml(r.text);
    EXPECT_TRUE(p.ok()) << r.label << ": error " << XmlErrorName(p.error) << " at " << p.errorPos.line << ":"
                        << p.errorPos.column;
    // Still valid to evaluate after a failed parse: root is then default-built, with an empty name
    // and an empty child range, so the row reports a mismatch and the loop goes on.
    EXPECT_EQ(p.root.name, r.rootName) << r.label;
    EXPECT_EQ(p.root.children.size(), r.children) << r.label;
  }
}

// The kind depends on where the reader stops. In "<W-x/>" the name ends before "-", which cannot
// start an attribute, so the tag end is at fault; in "< W/>" no name character follows "<", so the
// name is. The very deep row also guards the stack: the depth test comes before any further
// recursion, so reading stops at level 257.
TEST(MarkupXml, RejectedDocuments) {
  struct Row {
    const char* label;
    std::string text;
    XmlError error;
  } rows[] = {
      {"empty input", "", XmlError::NoRootElement},
      {"only a comment", "<!-- c -->", XmlError::NoRootElement},
      {"single-quoted value", "<W a='v'/>", XmlError::BadQuote},
      {"unquoted value", "<W a=v/>", XmlError::BadQuote},
      {"attribute without =", "<W a \"v\"/>", XmlError::MissingEquals},
      {"unterminated value", "<W a=\"v/>", XmlError::UnexpectedEnd},
      {"end tag of another name", "<W><A></B></W>", XmlError::MismatchedEndTag},
      {"end tag case differs", "<W></w>", XmlError::MismatchedEndTag},
      {"missing end tag", "<W><A/>", XmlError::UnexpectedEnd},
      {"text after the first child", "<W><A/>text</W>", XmlError::TextNotAllowed},
      {"text after the last child", "<W><A/><B/>x</W>", XmlError::TextNotAllowed},
      {"text before the root", "hello<W/>", XmlError::TextNotAllowed},
      {"text after the root", "<W/>tail", XmlError::TextNotAllowed},
      {"broken element after the root", "<W/><X>", XmlError::UnexpectedEnd},
      {"bad name character", "<W-x/>", XmlError::BadTagEnd},
      {"no name", "< W/>", XmlError::BadName},
      {"slash not closing", "<W /x>", XmlError::BadTagEnd},
      {"unterminated comment", "<W><!-- x </W>", XmlError::UnterminatedComment},
      {"unterminated processing instruction", "<?xml <W/>", XmlError::UnterminatedPI},
      {"one level too deep", Nested(kMaxDepth + 1), XmlError::TooDeep},
      {"very deep nesting", Nested(200000), XmlError::TooDeep},
  };
  for (const Row& r : rows) {
    ParseResult p = ParseXml(r.text);
    EXPECT_EQ(p.error, r.error) << r.label << ": got " << XmlErrorName(p.error) << ", expected "
                                << XmlErrorName(r.error);
  }
}

// The closing quote is searched for in the raw bytes before anything is decoded, so &quot; does
// not end a value. A reference must match in full including its semicolon, which is why "&amp"
// stays as written.
TEST(MarkupXml, AttributeValues) {
  struct Row {
    const char* label;
    const char* text;
    const char* value;
  } rows[] = {
      {"plain", "<W a=\"v\"/>", "v"},
      {"five entities decoded", "<W a=\"&amp;&lt;&gt;&quot;&apos;\"/>", "&<>\"'"},
      {"numeric reference stays", "<W a=\"&#65;&#x41;\"/>", "&#65;&#x41;"},
      {"unknown entity and lone & stay", "<W a=\"&nbsp; & &amp\"/>", "&nbsp; & &amp"},
      {"single quotes inside", "<W a=\"file='x.png' dest='0,0,1,1'\"/>", "file='x.png' dest='0,0,1,1'"},
      {"white space kept", "<W a=\" \tx\r\n \"/>", " \tx\r\n "},
      {"markup characters inside", "<W a=\"<b>\"/>", "<b>"},
      {"UTF-8 kept", "<W a=\"\xE5\x85\x85\xE5\x80\xBC\"/>", "\xE5\x85\x85\xE5\x80\xBC"},
      {"empty", "<W a=\"\"/>", ""},
  };
  for (const Row& r : rows) {
    ParseResult p = ParseXml(r.text);
    // ASSERT leaves the whole test at the first bad row. The size check must precede the index
    // below, since AttributeRange's operator[] does no bounds check.
    ASSERT_TRUE(p.ok()) << r.label << ": " << XmlErrorName(p.error);
    ASSERT_EQ(p.root.attributes.size(), 1u) << r.label;
    EXPECT_EQ(p.root.attributes[0].value, r.value) << r.label;
  }
}

// The elements lie in one array as W, A, B, C, A with 4, 0, 1, 0, 0 descendants. Stepping to a
// sibling adds 1 plus the descendants: A at 1, B at 2, then 2 + 1 + 1 = 4 for the last A, so C is
// not taken for a child of W.
TEST(MarkupXml, TreeInDocumentOrder) {
  ParseResult p = ParseXml("<W x=\"1\" y=\"2\" x=\"3\"><A/><B><C/></B><A/></W>");
  ASSERT_TRUE(p.ok());
  ASSERT_EQ(p.root.attributes.size(), 3u);
  EXPECT_EQ(p.root.attributes[0].name, "x");
  EXPECT_EQ(p.root.attributes[1].name, "y");
  // Attr goes on past the first match, so "3" wins over "1", while both stay in the attribute
  // range.
  EXPECT_EQ(*p.root.Attr("x"), "3") << "the last of a repeated name";
  EXPECT_EQ(p.root.Attr("z"), nullptr);
  ASSERT_EQ(p.root.children.size(), 3u);
  EXPECT_EQ(p.root.children[0].name, "A");
  EXPECT_EQ(p.root.children[1].name, "B");
  ASSERT_EQ(p.root.children[1].children.size(), 1u);
  EXPECT_EQ(p.root.children[1].children[0].name, "C");
  EXPECT_EQ(p.root.children[2].name, "A");
}

TEST(MarkupXml, PositionsOfElementsAttributesAndErrors) {
  // Lines end with CRLF, LF and a lone CR; columns count characters, "充值" is two of them.
  std::string text = "\xEF\xBB\xBF<W>\r\n  <A t=\"\xE5\x85\x85\xE5\x80\xBC\" u=\"1\"/>\n<B/>\r<C\tv=\"2\"/></W>";
  // The text is a named variable because PositionOf counts through these bytes again on each call.
  ParseResult p = ParseXml(text);
  ASSERT_TRUE(p.ok()) << XmlErrorName(p.error);
  EXPECT_EQ(p.PositionOf(p.root).line, 1);
  EXPECT_EQ(p.PositionOf(p.root).column, 1) << "the byte-order mark takes no column";
  const Element& a = p.root.children[0];
  EXPECT_EQ(p.PositionOf(a).line, 2);
  EXPECT_EQ(p.PositionOf(a).column, 3);
  EXPECT_EQ(p.PositionOf(a.attributes[0]).column, 6);
  // Counted in bytes this would be 17, as the two characters take three bytes each.
  EXPECT_EQ(p.PositionOf(a.attributes[1]).column, 13) << "after the two-character value";
  EXPECT_EQ(p.PositionOf(p.root.children[1]).line, 3);
  EXPECT_EQ(p.PositionOf(p.root.children[2]).line, 4);
  // The tab counts as one column: "<" is 1, C is 2, the tab 3 and v 4.
  EXPECT_EQ(p.PositionOf(p.root.children[2].attributes[0]).column, 4);

  ParseResult bad = ParseXml("<W>\r\n  <A b='1'/>\r\n</W>");
  EXPECT_EQ(bad.error, XmlError::BadQuote);
  EXPECT_EQ(bad.errorPos.line, 2);
  EXPECT_EQ(bad.errorPos.column, 8) << "at the single quote";

  ParseResult end = ParseXml("<W>\n<A>\n</B>\n</W>");
  EXPECT_EQ(end.error, XmlError::MismatchedEndTag);
  EXPECT_EQ(end.errorPos.line, 3);
  // The offset is taken at the "<" of the end tag before its name is read; otherwise the column
  // would be 4.
  EXPECT_EQ(end.errorPos.column, 1);
}

}  // namespace
}  // namespace qv::markup
