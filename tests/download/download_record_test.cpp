/*
 * Tests for QXDownloadRecord's ID building, finish check and stored form. createGameID joins an
 * identifier and a version, and isDownloadFinish compares the bytes on disk with the content
 * length. encode writes a map that starts with "CUR_VERSION" 2. decode reads that map back, and
 * runtime fields such as state, failure flag, description and speed come back at their defaults.
 * isStoredAs must give the same answer as comparing encoded maps, and any other version value
 * decodes as an empty record.
 */
#include "apps/download_record.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/stored_list.h"
#include "support/temp_dir.h"

namespace {

using Text = std::optional<std::string>;

// The cases show how the ID is joined. A missing version gives the bare identifier, and a missing
// identifier gives no ID. Two empty strings still join to "_", so the separator goes in whenever a
// version is present.
TEST(DownloadRecord, CreateGameIDJoinsIdentifierAndVersion) {
  struct Case {
    Text identifier, version, expected;
  } cases[] = {
      {"com.example.game", "1.2.0", "com.example.game_1.2.0"},
      {"com.example.game", std::nullopt, "com.example.game"},
      {std::nullopt, "1.2.0", std::nullopt},
      {"", "", "_"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(QXDownloadRecord::createGameID(c.identifier, c.version), c.expected)
        << c.identifier.value_or("<none>") << " / " << c.version.value_or("<none>");
}

// A zero content length never finishes, even with 500 bytes on disk. Reaching or passing the
// length finishes. 2^40 against 2^40−1 checks that lengths past 32 bits are compared in full.
TEST(DownloadRecord, DownloadFinishNeedsAKnownLengthReached) {
  struct Case {
    std::uint64_t content, temp;
    bool finished;
  } cases[] = {
      {0, 0, false},    {0, 500, false},  {100, 99, false},
      {100, 100, true}, {100, 101, true}, {1ull << 40, (1ull << 40) - 1, false},
  };
  for (const auto& c : cases) {
    QXDownloadRecord record;
    record.contentLenth = c.content;
    record.tempLenth = c.temp;
    EXPECT_EQ(record.isDownloadFinish(), c.finished) << c.content << " / " << c.temp;
  }
}

// Every stored field and every runtime field is set, so the round-trip tests can tell which fields
// survive decoding.
std::shared_ptr<QXDownloadRecord> sampleRecord() {
  auto record = std::make_shared<QXDownloadRecord>();
  record->gameID.set("com.example.game_1.0");
  record->serverGameID.set("1001");
  record->identifier.set("com.example.game");
  record->url.set("http://127.0.0.1/pkg/game.ipa");
  record->displayName.set("游戏");
  record->tempPath.set("/tmp/x.tmp");
  record->downloadPath.set("/tmp/x");
  record->iconUrl.set("http://127.0.0.1/icon.png");
  record->versionString.set("1.0");
  record->contentLenth = 5ull << 30;  // beyond 32 bits
  record->tempLenth = 123456;
  // The runtime fields get non-default values, so decoding can show that they are dropped.
  record->dowloadState = QXDownloadStateFailed;
  record->isFailed = true;
  record->description.set("notes");
  record->speed = 42;
  return record;
}

TEST(DownloadRecord, StoredFormHoldsTheVersionAndElevenKeysInOrder) {
  qx::Map stored = sampleRecord()->encode();
  std::vector<std::string> keys;
  // The expected keys are not in alphabetical order, so this checks the order encode writes them
  // in, as the map iterates.
  for (const auto& [key, value] : stored) keys.push_back(key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"CUR_VERSION", "gameID", "serverGameID", "identifier", "url",
                                      "displayName", "tempPath", "downloadPath", "iconUrl",
                                      "versionString", "contentLenth", "tempLenth"}));
  EXPECT_EQ(stored["CUR_VERSION"], qx::Value(2));
}

TEST(DownloadRecord, StoredFormRoundTripsThroughTheQueueFileContainer) {
  qx::test::TempDir dir;
  auto original = sampleRecord();
  auto sparse = std::make_shared<QXDownloadRecord>();
  sparse->gameID.set("only.id");
  // A full record and a record with only gameID both go through the file. The second checks that
  // unset fields stay absent.
  ASSERT_TRUE(qx::writeStoredRecords(dir / "q.cfg", {original->encode(), sparse->encode()}));
  auto read = qx::readStoredRecords(dir / "q.cfg", QXDownloadRecord::kCurrentVersion);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 2u);

  auto copy = QXDownloadRecord::decode((*read)[0]);
  // The encoded forms are compared rather than single fields, so any stored field that changed
  // fails the check.
  EXPECT_EQ(copy->encode(), original->encode());
  EXPECT_EQ(copy->contentLenth, 5ull << 30);
  // Run-time properties are not stored.
  EXPECT_EQ(copy->dowloadState, QXDownloadStateNew);
  EXPECT_FALSE(copy->isFailed);
  EXPECT_EQ(copy->description.get(), std::nullopt);
  EXPECT_EQ(copy->speed, 0u);

  auto sparseCopy = QXDownloadRecord::decode((*read)[1]);
  EXPECT_EQ(sparseCopy->gameID.get(), "only.id");
  // A field that was never set decodes as nullopt, and a missing length decodes as 0.
  EXPECT_EQ(sparseCopy->url.get(), std::nullopt);
  EXPECT_EQ(sparseCopy->tempLenth, 0u);
}

// The cheap look must agree with comparing the encoded form, or a change would go unsaved.
TEST(DownloadRecord, IsStoredAsAgreesWithTheEncodedForm) {
  auto record = sampleRecord();
  auto sparse = std::make_shared<QXDownloadRecord>();
  sparse->gameID.set("only.id");
  // The map is copied by value and changed once, so each form differs from the stored one in a
  // single way.
  auto with = [](qx::Map map, const std::function<void(qx::Map&)>& change) {
    change(map);
    return map;
  };
  const qx::Map stored = record->encode();
  // The forms cover an exact match, the sparse record, a changed length, a changed URL, a URL of
  // the wrong type, a missing key, an extra key, another version, the same entries reordered, an
  // added field and an empty map.
  const qx::Map forms[] = {
      stored,
      sparse->encode(),
      with(stored, [](qx::Map& m) { m.set("tempLenth", 123457); }),
      with(stored, [](qx::Map& m) { m.set("url", "http://127.0.0.1/pkg/other.ipa"); }),
      with(stored, [](qx::Map& m) { m.set("url", 7); }),
      with(stored, [](qx::Map& m) { m.erase("iconUrl"); }),
      with(stored, [](qx::Map& m) { m.set("extra", 1); }),
      with(stored, [](qx::Map& m) { m.set("CUR_VERSION", 3); }),
      with(stored,
           [](qx::Map& m) {  // the same entries in another order
             // Whatever == makes of the moved key, isStoredAs must give the same answer.
             qx::Value url = m["url"];
             m.erase("url");
             m.set("url", url);
           }),
      with(sparse->encode(), [](qx::Map& m) { m.set("serverGameID", "1"); }),
      qx::Map{},
  };
  // Each record is checked against every form, including its own encoding and the other record's.
  for (const auto& candidate : {record, sparse}) {
    for (size_t i = 0; i < std::size(forms); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(candidate->isStoredAs(forms[i]), candidate->encode() == forms[i]);
    }
  }
  EXPECT_TRUE(record->isStoredAs(stored));
  EXPECT_TRUE(sparse->isStoredAs(sparse->encode()));
}

TEST(DownloadRecord, AnyOtherStoredVersionDecodesAsAnEmptyRecord) {
  // Versions 1 and 3, the string "2" and an empty Value are all rejected, so both the type and the
  // number of the version count.
  for (qx::Value version : {qx::Value(1), qx::Value(3), qx::Value("2"), qx::Value()}) {
    qx::Map stored = sampleRecord()->encode();
    stored.set("CUR_VERSION", version);
    auto record = QXDownloadRecord::decode(stored);
    EXPECT_EQ(record->gameID.get(), std::nullopt);
    EXPECT_EQ(record->url.get(), std::nullopt);
    EXPECT_EQ(record->contentLenth, 0u);
  }
}

}  // namespace
