/*
 * Checks what LoggableText lets into a log: control characters become visible escapes, registered
 * secrets and key parameters become ***, and a length limit cuts the rest. The secret is found in
 * any letter case, %-encoded or broken over lines, and the cut must not let a part of it through.
 */
#include "engine/net/redact.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::LoggableText;

// Registered secrets outlast a test, so the one set up here is cleared again afterwards.
class RedactTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::RegisterSecret("Zq81-secret-Kx"); }
  void TearDown() override { engine::ClearSecrets(); }
};

TEST_F(RedactTest, LoggableTextEscapesRedactsAndCuts) {
  // 20 plain characters bring the text under test right up to the cut. In the first cut row,
  // replacing the secret gives 20 + 3 = 23 characters, exactly the limit, so the marker stays
  // whole; the 39 in brackets is the length of the original text.
  const std::string pad(20, '.');
  struct Case {
    const char* what;
    std::string text;
    size_t maxChars;
    std::string logged;
  } cases[] = {
      {"line breaks and escape", "a\nb\r\n\x1b[31mc\x7f", std::string::npos, R"(a\nb\r\n\x1B[31mc\x7F)"},
      {"C1 control and line separators", "x\xc2\x85y\xe2\x80\xa8z\xe2\x80\xa9", std::string::npos,
       R"(x\u0085y\u2028z\u2029)"},
      {"other text kept", "caf\xc3\xa9 \xe2\x82\xac \xff", std::string::npos, "caf\xc3\xa9 \xe2\x82\xac \xff"},
      {"secret in any case", "a zq81-SECRET-kx b", std::string::npos, "a *** b"},
      {"key parameter", "/x?apikey=abc&n=1", std::string::npos, "/x?apikey=***&n=1"},
      {"secret split by a line break", "a Zq81-sec\nret-Kx b", std::string::npos, "a *** b"},
      {"secret folded over lines", "a Zq\r\n81-secret-K\nx b", std::string::npos, "a *** b"},
      {"secret %-encoded", "echo=Zq81%2Dsecret%2dKx&n=1", std::string::npos, "echo=***&n=1"},
      {"secret %-encoded whole", "k=%5A%71%38%31%2D%73%65%63%72%65%74%2D%4B%78", std::string::npos, "k=***"},
      {"secret with an encoded line break", "Zq81-se%0Acret-Kx", std::string::npos, "***"},
      {"a line break at either end is kept", "\nZq81-secret-Kx\n", std::string::npos, R"(\n***\n)"},
      {"a near miss is kept", "Zq81-secre%74-Kz", std::string::npos, "Zq81-secre%74-Kz"},
      {"secret across the cut", pad + "Zq81-secret-Kx tail", 23, pad + "***... (39 bytes)"},
      {"cut never splits an escape", pad + "\n", 21, pad + "... (21 bytes)"},
      {"cut never splits a character", pad + "\xc3\xa9", 21, pad + "... (22 bytes)"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LoggableText(c.text, c.maxChars), c.logged);
  }
}

// A long text is redacted in a prefix only; a secret just past the cut must still not show.
TEST_F(RedactTest, ALongTextLeaksNoSecretAtItsCut) {
  // The secret has 14 characters, so starting at 1990 it runs over the cut at 2000; 2000 and 6000
  // put it wholly behind.
  for (size_t at : {0u, 1990u, 1995u, 1999u, 2000u, 6000u}) {
    SCOPED_TRACE(at);
    std::string text = std::string(at, 'x') + "ZQ81-SECRET-KX" + std::string(100000, 'y');
    std::string logged = LoggableText(text, 2000);
    EXPECT_EQ(logged.find("ZQ81"), std::string::npos);
    EXPECT_NE(logged.find("... (" + std::to_string(text.size()) + " bytes)"), std::string::npos);
  }
}

}  // namespace
