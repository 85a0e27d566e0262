/*
 * Checks how DictionaryUtils turns records into JSON and back, and how it hashes text. A record
 * type lists its members in a static Fields() tuple of key and member pointer; encode and Decode
 * follow that list, also into nested records and vectors. Decode writes into an existing object,
 * so a field whose input is missing or refused keeps the value it had, and a refusal appears as a
 * logged warning instead of an exception.
 */
#include "game/services/net/dictionary_utils.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/core/log.h"

using VoloNetWork::DictionaryUtils;
using VoloNetWork::fields::Field;

namespace {

struct Item {
  std::string id;
  int count = 0;
  static constexpr auto Fields() { return std::make_tuple(Field("id", &Item::id), Field("count", &Item::count)); }
};

// Covers the member kinds in use, from plain values to nested records, vectors and an optional.
// owner, level and weight start at values other than empty or zero, so a field left alone can be
// told from one that was cleared.
struct Bag {
  std::string owner = "nobody";
  int level = 1;
  float weight = 0.5f;
  bool open = false;
  int64_t stamp = 0;
  Item best;
  std::vector<Item> items;
  std::vector<int> codes;
  std::optional<std::string> note;
  // The order here is the order of the keys in the encoded text.
  static constexpr auto Fields() {
    return std::make_tuple(Field("owner", &Bag::owner), Field("level", &Bag::level), Field("weight", &Bag::weight),
                           Field("open", &Bag::open), Field("stamp", &Bag::stamp), Field("best", &Bag::best),
                           Field("items", &Bag::items), Field("codes", &Bag::codes), Field("note", &Bag::note));
  }
};

TEST(DictionaryUtils, EncodeKeepsOrderNestsRecordsAndLeavesOutNulls) {
  Bag bag;
  bag.owner = "Mira";
  bag.best = {"sword", 1};
  bag.items = {{"apple", 3}, {"rope", 1}};
  bag.codes = {4, 2};
  bag.stamp = 1700000000123;
  // note holds no value here, so its key is left out altogether instead of being written as null.
  EXPECT_EQ(DictionaryUtils::encode(bag).dump(),
            R"({"owner":"Mira","level":1,"weight":0.5,"open":false,"stamp":1700000000123,"best":{"id":"sword","count":1},)"
            R"("items":[{"id":"apple","count":3},{"id":"rope","count":1}],"codes":[4,2]})");
  bag.note = "fragile";
  EXPECT_EQ(DictionaryUtils::encode(bag)["note"], "fragile");
}

TEST(DictionaryUtils, DecodeRoundTripsAndConvertsPrimitives) {
  Bag original;
  original.owner = "Mira";
  original.level = 12;
  original.items = {{"apple", 3}};
  original.note = "n";
  Bag copy;
  DictionaryUtils::Decode(copy, DictionaryUtils::encode(original));
  // Bag has no operator==, so the two are compared in encoded form.
  EXPECT_EQ(DictionaryUtils::encode(copy), DictionaryUtils::encode(original));

  Bag converted;
  // A number becomes text, 3.9 is truncated to 3, numeric strings are parsed, 1 becomes true, and
  // both 1.0 and true become 1 in codes. The unknown key is passed over.
  DictionaryUtils::Decode(converted, nlohmann::json::parse(R"({"owner": 7, "level": 3.9, "weight": "2.25",
      "open": 1, "stamp": "42", "best": {"id": "x", "count": "5"}, "codes": [1.0, true], "unknown": 1})"));
  EXPECT_EQ(converted.owner, "7");
  EXPECT_EQ(converted.level, 3);
  EXPECT_FLOAT_EQ(converted.weight, 2.25f);
  EXPECT_TRUE(converted.open);
  EXPECT_EQ(converted.stamp, 42);
  EXPECT_EQ(converted.best.count, 5);
  EXPECT_EQ(converted.codes, (std::vector<int>{1, 1}));
}

TEST(DictionaryUtils, DecodeLeavesUnconvertibleFieldsWithAWarning) {
  Bag bag;
  engine::LogCapture log;
  // The valid weight must still be taken: a refused field does not stop the others. A null leaves
  // owner at its old value.
  DictionaryUtils::Decode(bag, nlohmann::json::parse(R"({"level": "twelve", "best": [1], "items": {"a": 1},
      "owner": null, "open": "maybe", "weight": 3})"));
  EXPECT_EQ(bag.level, 1);
  EXPECT_EQ(bag.owner, "nobody");
  EXPECT_FALSE(bag.open);
  EXPECT_FLOAT_EQ(bag.weight, 3);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "'level' cannot take a string"));
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "'best' cannot take a array"));
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "'items' cannot take a object"));
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "'open' cannot take a string"));
  log.Clear();
  DictionaryUtils::Decode(bag, nlohmann::json::array());
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "expected a map"));
}

// A number outside its field's range is refused with one line instead of being cast.
TEST(DictionaryUtils, DecodeRefusesNumbersOutsideTheFieldsRange) {
  // Each text has one value beyond its field's range. 2147483648 is one more than an int holds,
  // 18446744073709551615 exceeds int64_t, and 1e39 exceeds the largest float, about 3.4e38.
  // Casting such a floating-point number to an integer would be undefined.
  const char* cases[] = {
      R"({"level": 1e39})",         R"({"level": -3e9})",         R"({"level": 2147483648})",
      R"({"level": "99999999999"})", R"({"weight": 1e39})",        R"({"weight": -1e300})",
      R"({"stamp": 1e30})",         R"({"stamp": 18446744073709551615})", R"({"best": {"count": 5e20}})",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    Bag bag;
    // Set to 2 so that a nested record reset to its default count of 0 would be noticed.
    bag.best.count = 2;
    engine::LogCapture log;
    DictionaryUtils::Decode(bag, nlohmann::json::parse(text));
    EXPECT_EQ(bag.level, 1);
    EXPECT_FLOAT_EQ(bag.weight, 0.5f);
    EXPECT_EQ(bag.stamp, 0);
    EXPECT_EQ(bag.best.count, 2);
    // One refused field gives one line, also inside a nested record.
    EXPECT_EQ(log.entries().size(), 1u) << log.Joined();
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "left unchanged")) << log.Joined();
  }
  // Values inside the range must pass: the smallest int itself, a float just below the maximum,
  // and a whole number in floating-point notation that a double holds exactly.
  Bag edge;
  DictionaryUtils::Decode(edge, nlohmann::json::parse(R"({"level": -2147483648, "weight": 3e38, "stamp": 9.0e15})"));
  EXPECT_EQ(edge.level, -2147483648);
  EXPECT_FLOAT_EQ(edge.weight, 3e38f);
  EXPECT_EQ(edge.stamp, 9000000000000000);
}

TEST(DictionaryUtils, MD5HashIsLowerCaseHexOfTheUtf8Bytes) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
      {"\xc3\xbc", "c03410a5204b21cd8229ff754688d743"},  // "ü"
  };
  for (auto [text, digest] : cases) EXPECT_EQ(DictionaryUtils::MD5Hash(text), digest) << text;
  // The explicit length of 3 keeps the zero byte and the b; a plain C string would end after the
  // a.
  EXPECT_EQ(DictionaryUtils::MD5Hash(std::string_view("a\0b", 3)), "70350f6027bce3713f6b76473084309b");
}

}  // namespace
