// The safe XML reading shared by every XML reader: entities inside the
// document are substituted, nothing outside it is ever read (external
// entities of every kind are refused and named), and a DTD read from memory
// still validates.
#include "checker/core/utils/SafeXml.h"

#include <gtest/gtest.h>
#include <libxml/valid.h>

#include <cstring>
#include <string>

#include "checker/tests/support/ScratchDir.h"

namespace {

// Feeds small documents to the XML readers and checks both halves of their contract: what a
// document defines itself is expanded, and what it points to outside is refused with a message.
// Inputs are written to the fixture's scratch directory and read back through SafeXml_read_file,
// the DTD parsers or a push parser; the tests free the libxml2 trees they receive. The marker text
// sits in a separate file, so finding it in a message would show that the file had been read. The
// entity loader is global to libxml2, so the guard tests depend on the order in which guards begin
// and end.
constexpr char kSecret[] = "SECRET_MARKER_TEXT";

// Stands in for libxml2's validity callbacks, so that the failure expected of the bad document
// prints nothing.
void quiet(void *, const char *, ...) {}

class SafeXmlTest : public ::testing::Test {
protected:
  std::string secret_file() { return scratch.write("secret.txt", kSecret); }
  // Every call uses the name doc.xml, so a test that wants two documents on disk together has to
  // write the other under its own name.
  std::string file(const std::string &text) { return scratch.write("doc.xml", text); }
  // The same, byte for byte (NUL bytes included).
  std::string binary_file(const std::string &bytes) {
    const std::string path = scratch.path() + "/bytes.xml";
    std::FILE *f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(nullptr, f);
    // EXPECT_NE records a failure but does not leave the function, so the null case still has to
    // be kept away from fwrite.
    if (f != nullptr) {
      // Writing by size instead of as a C string keeps the NUL bytes, which the UTF-16 document
      // and one of the padding cases contain.
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return path;
  }

  // xmlGetProp returns an allocated copy that the caller must free. A missing attribute and an
  // empty one both come out as an empty string.
  static std::string prop(xmlNodePtr e, const char *name) {
    xmlChar *v = xmlGetProp(e, reinterpret_cast<const xmlChar *>(name));
    std::string s = v != nullptr ? reinterpret_cast<const char *>(v) : "";
    xmlFree(v);
    return s;
  }
  static std::string text(xmlDocPtr doc, xmlNodePtr e) {
    // The final 1 asks for the content of entities instead of their &name; form. An element
    // without children gives null, which becomes an empty string.
    xmlChar *v = xmlNodeListGetString(doc, e->children, 1);
    std::string s = v != nullptr ? reinterpret_cast<const char *>(v) : "";
    xmlFree(v);
    return s;
  }

  ScratchDir scratch;
};

TEST_F(SafeXmlTest, EntitiesOfTheDocumentAreSubstituted) {
  const std::string path =
      file("<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY who \"world\">]>\n"
           "<r a=\"x &amp; y &lt; z &#38; &who;\">hello &who; &amp; &#x41;</r>\n");
  std::string why;
  xmlDocPtr doc = SafeXml_read_file(path.c_str(), &why);
  ASSERT_NE(nullptr, doc) << why;
  xmlNodePtr root = xmlDocGetRootElement(doc);
  // Both &amp; and &#38; stand for the ampersand, code 38, and &who; is replaced by world. In the
  // element text, &#x41; is code 65, the letter A.
  EXPECT_EQ("x & y < z & world", prop(root, "a"));
  EXPECT_EQ("hello world & A", text(doc, root));
  EXPECT_STREQ(path.c_str(), reinterpret_cast<const char *>(doc->URL));
  xmlFreeDoc(doc);
}

TEST_F(SafeXmlTest, ExternalResourcesAreRefusedAndNamed) {
  const std::string secret = secret_file();
  const struct {
    const char *what;
    std::string xml;
    std::string refused; // the name the message gives
  } cases[] = {
      {"general entity in content",
       "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + secret + "\">]>\n<r>&x;</r>\n", secret},
      {"general entity in an attribute",
       "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + secret + "\">]>\n<r a=\"&x;\"/>\n", ""},
      {"parameter entity",
       "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + secret + "\"> %p;]>\n<r/>\n", secret},
      {"network entity",
       "<!DOCTYPE r [<!ENTITY x SYSTEM \"http://127.0.0.1:9/x\">]>\n<r>&x;</r>\n",
       "http://127.0.0.1:9/x"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    EXPECT_EQ(nullptr, SafeXml_read_file(file(c.xml).c_str(), &why));
    EXPECT_EQ(std::string::npos, why.find(kSecret)) << why;
    // The attribute case names no file: XML itself forbids references to external entities in
    // attribute values, so the parser may object on that ground first, and any message will do.
    if (!c.refused.empty())
      EXPECT_EQ("external entity '" + c.refused + "' is not read", why);
    else
      EXPECT_FALSE(why.empty());
  }
}

TEST_F(SafeXmlTest, AnExternalDtdSubsetIsNeitherReadNorAnError) {
  // Documents name their format's DTD; it is not fetched.
  const std::string path = file("<!DOCTYPE r SYSTEM \"" + secret_file() + "\">\n<r a=\"1\"/>\n");
  std::string why;
  // The DTD named here is the marker file, whose text is not valid DTD syntax. Reading it would
  // spoil the parse, so getting a tree shows that it was skipped.
  xmlDocPtr doc = SafeXml_read_file(path.c_str(), &why);
  ASSERT_NE(nullptr, doc) << why;
  EXPECT_EQ("1", prop(xmlDocGetRootElement(doc), "a"));
  xmlFreeDoc(doc);
}

TEST_F(SafeXmlTest, UnreadableAndMalformedFilesSayWhy) {
  std::string why;
  EXPECT_EQ(nullptr, SafeXml_read_file("/nonexistent/doc.xml", &why));
  EXPECT_EQ("cannot read the file", why);
  EXPECT_EQ(nullptr, SafeXml_read_file(file("<r><s></r>").c_str(), &why));
  EXPECT_FALSE(why.empty());
  EXPECT_NE("cannot read the file", why);
}

// A file with no markup in its first MiB is refused once that much is read
// (an endless one included), whatever follows; blanks below that bound, and
// a UTF-16 document (its NUL bytes among others), read as documents.
TEST_F(SafeXmlTest, FilesWithoutMarkupAreRefusedWithinABoundedRead) {
  const std::string refused = "no markup in the first 1 MiB of the file: it is not an XML document";
  std::string why;
  // This device never reaches an end of file, so the call returns only because the read is
  // bounded.
  EXPECT_EQ(nullptr, SafeXml_read_file("/dev/zero", &why));
  EXPECT_EQ(refused, why);
  for (char c : {' ', '\n', '\0'}) {
    // Cleared on each round, so that a message left from the previous file cannot satisfy the
    // comparison.
    why.clear();
    // The padding is 1048576 + 1 characters, which puts the markup just past the first MiB.
    EXPECT_EQ(nullptr, SafeXml_read_file(binary_file(std::string((1 << 20) + 1, c) + "<r/>").c_str(), &why));
    EXPECT_EQ(refused, why) << int(c);
  }
  // With 100000 blanks the root element starts well inside the first 1048576 bytes. Leading blanks
  // are allowed here because the document has no XML declaration, which would have to come first.
  xmlDocPtr doc = SafeXml_read_file(file(std::string(100000, ' ') + "<r a=\"1\"/>").c_str(), &why);
  ASSERT_NE(nullptr, doc) << why;
  EXPECT_EQ("1", prop(xmlDocGetRootElement(doc), "a"));
  xmlFreeDoc(doc);
  const std::string ascii = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r a=\"2\"/>";
  // The bytes FF FE are the byte order mark of little-endian UTF-16, so each ASCII character below
  // is followed by a zero byte: r becomes 72 00.
  std::string utf16 = "\xff\xfe";
  for (char c : ascii) utf16 += std::string(1, c) + '\0';
  doc = SafeXml_read_file(binary_file(utf16).c_str(), &why);
  ASSERT_NE(nullptr, doc) << why;
  EXPECT_EQ("2", prop(xmlDocGetRootElement(doc), "a"));
  xmlFreeDoc(doc);
}

TEST_F(SafeXmlTest, GuardRestoresThePreviousLoaderAndNests) {
  const xmlExternalEntityLoader before = xmlGetExternalEntityLoader();
  {
    SafeXmlGuard outer;
    const xmlExternalEntityLoader safe = xmlGetExternalEntityLoader();
    EXPECT_NE(before, safe);
    {
      SafeXmlGuard inner;
      // Nesting installs the same loader again, so the inner guard's end must leave the outer
      // guard's protection in place.
      EXPECT_EQ(safe, xmlGetExternalEntityLoader());
      EXPECT_EQ(nullptr, xmlLoadExternalEntity(secret_file().c_str(), nullptr, nullptr));
    }
    // The refusal under the inner guard is the outer guard's too.
    EXPECT_TRUE(outer.refused());
    EXPECT_NE(std::string::npos, outer.refusal().find("secret.txt"));
    EXPECT_EQ(safe, xmlGetExternalEntityLoader());
  }
  // Each guard puts back the loader it found, which works because scopes end in the reverse order
  // of their start.
  EXPECT_EQ(before, xmlGetExternalEntityLoader());
  // A new guard starts with no refusal recorded, even though an earlier one had seen some.
  SafeXmlGuard fresh;
  EXPECT_FALSE(fresh.refused());
  EXPECT_EQ("", fresh.refusal());
}

TEST_F(SafeXmlTest, DtdsReadFromMemoryValidateAndRefuseExternals) {
  const std::string dtd = "<!ELEMENT r (s*)>\n<!ELEMENT s EMPTY>\n<!ATTLIST s n CDATA #REQUIRED>\n";
  const std::string dtd_path = scratch.write("f.dtd", dtd);
  // Neither document has a DOCTYPE, so the DTD passed to xmlValidateDtd is what decides. They
  // differ in the required attribute n: present here, hence 1, and missing in the bad one, hence
  // 0.
  xmlDocPtr good = SafeXml_read_file(file("<r><s n=\"1\"/></r>").c_str());
  xmlDocPtr bad = SafeXml_read_file(scratch.write("bad.xml", "<r><s/></r>").c_str());
  ASSERT_NE(nullptr, good);
  ASSERT_NE(nullptr, bad);
  for (xmlDtdPtr d : {SafeXml_parse_dtd_file(dtd_path.c_str()),
                      SafeXml_parse_dtd_text(dtd.c_str(), dtd.size())}) {
    ASSERT_NE(nullptr, d);
    xmlValidCtxtPtr v = xmlNewValidCtxt();
    v->error = quiet;
    v->warning = quiet;
    EXPECT_EQ(1, xmlValidateDtd(v, good, d));
    EXPECT_EQ(0, xmlValidateDtd(v, bad, d));
    xmlFreeValidCtxt(v);
    // Validation borrows the DTD for the length of the call and links it to neither document, so
    // xmlFreeDoc would not free it.
    xmlFreeDtd(d);
  }
  xmlFreeDoc(good);
  xmlFreeDoc(bad);
  EXPECT_EQ(nullptr, SafeXml_parse_dtd_file("/nonexistent/f.dtd"));
  // The reference %p; is what asks for the outside file. The declarations after it parse on their
  // own, as shown above, so the null result comes from the refusal.
  const std::string outside = "<!ENTITY % p SYSTEM \"" + secret_file() + "\">\n%p;\n" + dtd;
  EXPECT_EQ(nullptr, SafeXml_parse_dtd_text(outside.c_str(), outside.size()));
}

// Without its external DTD subset (never read) the parser cannot tell an
// undefined entity from one that subset declares; it must not drop it.
TEST_F(SafeXmlTest, UndefinedEntitiesAreRefusedAlsoWithAnExternalSubset) {
  const struct {
    const char *what;
    std::string xml;
  } cases[] = {
      {"attribute, external subset",
       "<!DOCTYPE r SYSTEM \"r.dtd\">\n<r>\n<s n=\"fm&undefined;2\"/></r>\n"},
      {"content, external subset", "<!DOCTYPE r SYSTEM \"r.dtd\">\n<r>\nfm&undefined;2</r>\n"},
      {"attribute, no subset", "<r>\n<s n=\"fm&undefined;2\"/></r>\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    EXPECT_EQ(nullptr, SafeXml_read_file(file(c.xml).c_str(), &why));
    // Dropping the reference would turn fm&undefined;2 into fm2, a different name, without any
    // sign of it.
    EXPECT_EQ("Entity 'undefined' not defined", why);
  }
}

// A push parser with SAX1 callbacks, as the task and trace readers make.
std::string attributes_seen;
// SAX1 passes attributes as one flat list of name and value pairs ended by null, or null when
// there are none. The loop steps by two and takes the second of each pair, so a="1" b="2" adds
// 1|2|.
void on_start(void *, const xmlChar *, const xmlChar **attrs) {
  for (int i = 0; attrs != nullptr && attrs[i] != nullptr; i += 2)
    attributes_seen += std::string(reinterpret_cast<const char *>(attrs[i + 1])) + "|";
}

// A push parser calling on_start, under the safe options (the handler
// outlives every parser of the program; the user data is unused).
xmlParserCtxtPtr sax1_push_parser() {
  static xmlSAXHandler handler = [] {
    xmlSAXHandler h;
    std::memset(&h, 0, sizeof h);
    h.startElement = on_start;
    // With 1 here instead of the SAX2 magic number, libxml2 reports elements through startElement;
    // callbacks left null by the memset are not called.
    h.initialized = 1;
    return h;
  }();
  static int user = 0;
  xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&handler, &user, nullptr, 0, nullptr);
  SafeXml_use_options(ctxt);
  return ctxt;
}

TEST_F(SafeXmlTest, PushParsersGetDecodedAttributes) {
  xmlParserCtxtPtr ctxt = sax1_push_parser();
  // The callback appends to a global that outlives each test, so text from an earlier parse has to
  // go first.
  attributes_seen.clear();
  const char doc[] = "<r a=\"alarm &amp; reading\" b=\"level &gt;= 2\" c=\"&#38;&#x26;\"/>";
  {
    SafeXmlGuard guard;
    // The last argument marks the end of input, so the whole document is parsed in this one call.
    EXPECT_EQ(0, xmlParseChunk(ctxt, doc, static_cast<int>(std::strlen(doc)), 1));
  }
  xmlFreeParserCtxt(ctxt);
  EXPECT_EQ("alarm & reading|level >= 2|&&|", attributes_seen);
}

TEST_F(SafeXmlTest, PushParsersRefuseUndefinedEntitiesWithTheirLine) {
  xmlParserCtxtPtr ctxt = sax1_push_parser();
  attributes_seen.clear();
  const char doc[] = "<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"r.dtd\">\n<r>\n"
                     "<s a=\"fm&undefined;2\" b=\"&amp;\"/>\n</r>\n";
  {
    SafeXmlGuard guard;
    // The return value is not checked; the guard is where the refusal is recorded, so it must be
    // asked before its scope ends.
    xmlParseChunk(ctxt, doc, static_cast<int>(std::strlen(doc)), 1);
    EXPECT_TRUE(guard.refused());
    EXPECT_EQ("Entity 'undefined' not defined", guard.refusal());
    // Lines count from 1: the XML declaration, the DOCTYPE, <r>, and then the <s> element that
    // holds the undefined entity.
    EXPECT_EQ(4, guard.refusal_line());
  }
  xmlFreeParserCtxt(ctxt);
}

} // namespace
