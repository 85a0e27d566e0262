/*
 * Checks how Settings combines its sources and keeps secrets out of sight. Each fixture test
 * writes JSON files into a temporary asset root, sets or blanks environment variables, calls
 * Reload and then reads the values back. The environment beats the local file, which beats the
 * committed one, and secrets in the committed file are refused. Captured logs are searched as
 * well, because an error may name a key but must not show its value. The last tests cover the
 * naming rule for variables and the settings file under the default root.
 */
#include "engine/platform/settings.h"

#include <gtest/gtest.h>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/net/redact.h"
#include "support/temp_dir.h"

using engine::Settings;
using test_support::ScopedEnv;
using test_support::TempDir;

namespace {

const char* kAccess = "3f2b8c1a-9d4e-4b7a-8c21-5e6f7a8b9c0d";
const char* kApi = "Zq8Yx7Wv6Ut5Sr4Qp3On2Ml1Kj0Ih9Gf";

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::AssetStore::SetRoot(dir.path()); }
  // Reload comes last, after the root is reset, so that later tests do not go on with values read
  // from this folder. ClearSecrets empties the redaction list, which would otherwise mask this
  // test's keys in later output.
  void TearDown() override {
    engine::AssetStore::SetRoot("");
    engine::ClearSecrets();
    Settings::Reload();
  }
  // As a member it exists before SetUp uses its path and lasts until after TearDown.
  TempDir dir{"settings"};
};

TEST_F(SettingsTest, LayersMergeAndSecretsStayOutOfTheCommittedFile) {
  dir.Write("settings.json", R"({
    "packageIdentifier": "com.spanfolk.bridges", "remoteApiHost": "https://api.example.invalid",
    "storeHost": "https://store.invalid", "gameUris": {"com.spanfolk.bridges": "https://log.invalid:8443/"},
    "accessKey": "committed-access-key", "apikeys": {"com.spanfolk.bridges": "committed-api-key"}})");
  dir.Write("settings.local.json", R"({"storeHost": "http://127.0.0.1:9"})");
  // The raw strings are joined around the two constants, giving the same JSON shape as in the
  // committed file but with different values, so the checks can tell which file was used.
  dir.Write("secrets.json", std::string(R"({"accessKey": ")") + kAccess + R"(", "apikeys": {"com.spanfolk.bridges": ")" +
                                kApi + R"("}})");
  // A variable's name is SPANFOLK_ plus the key in upper snake case: remoteApiHost becomes
  // REMOTE_API_HOST.
  ScopedEnv host("SPANFOLK_REMOTE_API_HOST", "http://127.0.0.1:1234");
  // These three are blanked so that values from the machine running the test cannot take the place
  // of the files' ones.
  ScopedEnv secretsFile("SPANFOLK_SECRETS_FILE", nullptr);
  ScopedEnv access("SPANFOLK_ACCESS_KEY", nullptr);
  ScopedEnv api("SPANFOLK_APIKEY_COM_SPANFOLK_BRIDGES", nullptr);

  // Started before Reload, because the refusals are logged during loading.
  engine::LogCapture log;
  Settings::Reload();
  EXPECT_EQ(Settings::GetString("packageIdentifier"), "com.spanfolk.bridges");
  EXPECT_EQ(Settings::GetString("remoteApiHost"), "http://127.0.0.1:1234");  // environment wins
  EXPECT_EQ(Settings::GetString("storeHost"), "http://127.0.0.1:9");         // local file beats committed
  EXPECT_EQ(Settings::GetString("missing", "fb"), "fb");
  // The committed file's secrets are refused; the untracked file's are used.
  EXPECT_EQ(Settings::AccessKey(), kAccess);
  EXPECT_EQ(Settings::ApiKey("com.spanfolk.bridges"), kApi);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "must not hold 'accessKey'"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "must not hold 'apikeys'"));
  EXPECT_FALSE(Settings::All().contains("accessKey"));
  EXPECT_FALSE(Settings::All().contains("apikeys"));
  // The messages checked above contain the key names; this makes sure that neither the refused
  // access key nor the accepted one is quoted with them.
  for (auto& e : log.entries()) {
    EXPECT_EQ(e.message.find("committed-access-key"), std::string::npos);
    EXPECT_EQ(e.message.find(kAccess), std::string::npos);
  }
  // Loaded secrets are redacted wherever they would be logged.
  EXPECT_EQ(engine::Redact(std::string("key ") + kAccess + " and " + kApi), "key *** and ***");
}

TEST_F(SettingsTest, EnvironmentSuppliesSecrets) {
  dir.Write("settings.json", R"({"gameUris": {"com.other.app": "https://x.invalid/"}})");
  // No secrets file is written in this test, so both keys can come from the environment alone.
  ScopedEnv secretsFile("SPANFOLK_SECRETS_FILE", nullptr);
  ScopedEnv access("SPANFOLK_ACCESS_KEY", kAccess);
  ScopedEnv api("SPANFOLK_APIKEY_COM_OTHER_APP", kApi);
  Settings::Reload();
  EXPECT_EQ(Settings::AccessKey(), kAccess);
  EXPECT_EQ(Settings::ApiKey("com.other.app"), kApi);
  // A package without a key gives an empty string, not an error.
  EXPECT_EQ(Settings::ApiKey("com.unknown"), "");
  // Redaction covers keys from the environment just as it does those from a file.
  EXPECT_EQ(engine::Redact(kApi), "***");
}

TEST_F(SettingsTest, BadFilesFallBackWithALogLine) {
  // The malformed text breaks off after a comma and carries a secret-looking value, so a log line
  // that quoted the broken input would fail the last check in the loop.
  struct Case {
    const char* name;
    const char* text;  // nullptr: no file
    const char* logPart;
  } cases[] = {
      {"missing", nullptr, "is missing"},
      {"malformed", R"({"accessKey": "leaky-secret-value", )", "is not a JSON object"},
      {"array", "[1,2]", "is not a JSON object"},
  };
  ScopedEnv secretsFile("SPANFOLK_SECRETS_FILE", nullptr);
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's file; removing one that does not exist is not an error.
    std::filesystem::remove(dir.path() / "settings.json");
    if (c.text) dir.Write("settings.json", c.text);
    engine::LogCapture log;
    Settings::Reload();
    EXPECT_TRUE(log.Contains(engine::LogType::Error, c.logPart)) << log.Joined();
    EXPECT_EQ(Settings::GetString("packageIdentifier", "fallback"), "fallback");
    EXPECT_EQ(log.Joined().find("leaky-secret-value"), std::string::npos);
  }
  // A value of the wrong type is handled more mildly than a broken file: the caller's fallback is
  // used and the log gets a warning, not an error.
  dir.Write("settings.json", R"({"remoteApiHost": 42})");
  engine::LogCapture log;
  Settings::Reload();
  EXPECT_EQ(Settings::GetString("remoteApiHost", "fb"), "fb");
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "'remoteApiHost' is not a string"));
}

// A capital after a small letter starts a new word, a run of capitals stays together (IOS, not
// I_O_S), and dots become underscores.
TEST(SettingsNames, UpperSnake) {
  EXPECT_EQ(Settings::UpperSnake("remoteApiHost"), "REMOTE_API_HOST");
  EXPECT_EQ(Settings::UpperSnake("com.spanfolk.bridges"), "COM_SPANFOLK_BRIDGES");
  EXPECT_EQ(Settings::UpperSnake("gameUrisIOS"), "GAME_URIS_IOS");
}

// The shipped settings name this app among the logging URLs and carry no secret.
TEST(ShippedSettings, AreCompleteAndHoldNoSecret) {
  engine::AssetStore::SetRoot("");
  // Reads the file directly, because Settings drops committed secrets while loading and would hide
  // the very thing checked here. The raw text is also kept for the search at the end.
  auto text = [] {
    std::ifstream in(engine::AssetStore::Root() / "settings.json");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  auto j = nlohmann::json::parse(text);
  for (const char* key : {"packageIdentifier", "environment", "remoteApiHost", "moreGamesHost", "storeHost",
                          "sdkAppKey", "developerId", "groupId"})
    EXPECT_TRUE(j.contains(key) && j[key].is_string()) << key;
  // Exact counts: adding or removing a logging URL means changing these numbers too.
  EXPECT_EQ(j["gameUris"].size(), 7u);
  EXPECT_EQ(j["gameUrisIOS"].size(), 3u);
  EXPECT_TRUE(j["gameUris"].contains(j["packageIdentifier"].get<std::string>()));
  EXPECT_FALSE(j.contains("accessKey"));
  EXPECT_FALSE(j.contains("apikeys"));
  // Catches a key embedded in the query of some URL, which the two checks of top-level names would
  // miss.
  EXPECT_EQ(text.find("apikey="), std::string::npos);
}

}  // namespace
