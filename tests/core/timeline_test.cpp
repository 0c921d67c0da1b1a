// The merged timeline of several backups: which records are the same, changed, restored
// under new ids, deleted or purged, the merged tracks, the order and the failures.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "database/timeline.h"
#include "decode/exact_values.h"
#include "output/export.h"
#include "platform/file.h"
#include "tests/support/changing_file.h"
#include "tests/support/failing_file.h"
#include "tests/support/string_sink.h"
#include "tests/support/test_support.h"

namespace {

using namespace pdb_writer;

const std::uint32_t kDay = DayNumber(2026, 3, 1);

// One backup: its header times, its tracks and lists, its records after records 0 and 1.
struct Backup {
    std::uint32_t modified = PalmSeconds(2026, 1, 1);
    std::vector<Track> tracks = {{kInteger, 0, "Steps"}};
    std::vector<pdb_writer::NinerList> lists;
    std::vector<Record> data;
    std::uint32_t lastBackup = 0;
};

// A live data record of one integer track; `deleted` sets the entry's deleted bit.
Record Steps(std::uint32_t uniqueID, std::uint32_t day, int steps, bool deleted = false) {
    return {pdb_writer::DataRecord(day).Integer(steps), static_cast<std::uint8_t>(deleted ? 0x80 : 0), uniqueID};
}

class Merging : public testing::Test {
protected:
    std::string Write(const std::string& name, const Backup& backup) { return m_dir.Write(name, Build(backup)); }
    static Bytes Build(const Backup& backup) {
        Header header;
        header.modificationDate = backup.modified;
        header.lastBackupDate = backup.lastBackup;
        std::vector<Record> records = {
            {SummaryRecord(static_cast<std::int16_t>(backup.data.size() + 2), static_cast<std::int16_t>(backup.tracks.size()),
                           static_cast<std::int16_t>(backup.lists.size()))},
            {DefinitionsRecord(backup.tracks, backup.lists)}};
        records.insert(records.end(), backup.data.begin(), backup.data.end());
        return BuildPdb(header, records);
    }

    Timeline Merge(const std::vector<std::string>& paths, const Timeline::Opened& opened = {}) {
        return Timeline::Merge(
            paths, [](const std::string& path, const CException& failure) { return path + ": " + failure.GetErrorMessage(); },
            {}, opened);
    }

    // The timeline in `format`.
    static std::string Written(const Timeline& timeline, ExportFormat format) {
        ExportOptions options;
        options.format = format;
        test_support::StringSink sink;
        EXPECT_TRUE(WriteExport(timeline, options, sink));
        return sink.bytes;
    }

    // The csv of the timeline, each source's folder left out.
    std::string Csv(const Timeline& timeline) {
        std::string text = Written(timeline, ExportFormat::csv);
        const std::string folder = m_dir.File("");
        for (std::size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at)) text.erase(at, folder.size());
        return text;
    }

    test_support::TempDir m_dir;
};

struct Counts {
    std::size_t records, taken, same, changed, duplicates, deleted;
};

void ExpectCounts(const TimelineSource& source, const Counts& expected) {
    const TimelineCounts& counts = source.counts;
    EXPECT_EQ((std::vector<std::size_t>{counts.records, counts.taken, counts.same, counts.changed, counts.duplicates,
                                        counts.deleted}),
              (std::vector<std::size_t>{expected.records, expected.taken, expected.same, expected.changed,
                                        expected.duplicates, expected.deleted}))
        << source.path;
}

// An older and a newer backup: the newer one purged a record, changed one, deleted one
// and added one; the older one's copies give way.
TEST_F(Merging, TheNewerBackupWinsAndItsDeletionsAndChangesHold) {
    Backup older;
    older.data = {Steps(1, kDay, 100), Steps(2, kDay + 1, 200), Steps(3, kDay + 2, 300), Steps(4, kDay + 3, 400)};
    Backup newer;
    newer.modified = PalmSeconds(2026, 3, 1);
    newer.data = {Steps(2, kDay + 1, 200), Steps(3, kDay + 2, 333), Steps(4, kDay + 3, 400, true), Steps(5, kDay + 4, 500)};
    // The older one comes last on the command line: the dates rank, not the order.
    const Timeline timeline = Merge({Write("new.pdb", newer), Write("old.pdb", older)});

    const auto& sources = timeline.Sources();
    EXPECT_EQ(sources[0].rank, 1u);
    EXPECT_EQ(sources[1].rank, 2u);
    ExpectCounts(sources[0], {3, 3, 0, 0, 0, 0});
    ExpectCounts(sources[1], {4, 1, 1, 1, 0, 1});
    EXPECT_FALSE(sources[0].sharesNoRecord);
    EXPECT_EQ(Csv(timeline),
              "date,Steps,source\r\n"
              "2026-03-01,100,old.pdb\r\n"  // purged from the newer one: the older copy is all there is
              "2026-03-02,200,new.pdb\r\n"
              "2026-03-03,333,new.pdb\r\n"  // the newer value
              "2026-03-05,500,new.pdb\r\n");
    ASSERT_EQ(timeline.Changed().size(), 1u);
    const ChangedRecord& changed = timeline.Changed()[0];
    EXPECT_EQ(std::vector<std::uint32_t>({changed.day, changed.uniqueID, static_cast<std::uint32_t>(changed.kept),
                                          static_cast<std::uint32_t>(changed.replaced)}),
              std::vector<std::uint32_t>({kDay + 2, 3, 0, 1}));
}

// A handheld reset and restored gives its records new ids: a record of the older backup
// that equals a newer one on its date is a duplicate, each newer record matched once.
TEST_F(Merging, RecordsRestoredUnderNewIdsAreNotDoubled) {
    Backup restored;
    restored.modified = PalmSeconds(2026, 6, 1);
    restored.data = {Steps(101, kDay, 100), Steps(102, kDay + 1, 201), Steps(103, kDay + 2, 50)};
    Backup before;
    before.data = {Steps(1, kDay, 100), Steps(2, kDay + 1, 200), Steps(3, kDay + 2, 50), Steps(4, kDay + 2, 50),
                   Steps(5, kDay + 2, 60)};
    const Timeline timeline = Merge({Write("before.pdb", before), Write("restored.pdb", restored)});

    ExpectCounts(timeline.Sources()[1], {3, 3, 0, 0, 0, 0});
    ExpectCounts(timeline.Sources()[0], {5, 3, 0, 0, 2, 0});
    EXPECT_EQ(Csv(timeline),
              "date,Steps,source\r\n"
              "2026-03-01,100,restored.pdb\r\n"
              "2026-03-02,201,restored.pdb\r\n"  // one date, two values: both kept, the newer first
              "2026-03-02,200,before.pdb\r\n"
              "2026-03-03,50,restored.pdb\r\n"
              "2026-03-03,50,before.pdb\r\n"  // the second 50 of that day: the newer one has only one
              "2026-03-03,60,before.pdb\r\n");
    // No identity is shared, but records equal on their dates are: the same patient's.
    EXPECT_FALSE(timeline.Sources()[0].sharesNoRecord);
    EXPECT_FALSE(timeline.Sources()[1].sharesNoRecord);
}

// Backups that share neither an identity nor a record equal on its date are told they may
// be of two patients.
TEST_F(Merging, BackupsSharingNoRecordAreToldSo) {
    Backup one;
    one.modified = PalmSeconds(2026, 6, 1);
    one.data = {Steps(101, kDay, 100)};
    Backup other;
    other.data = {Steps(1, kDay, 200), Steps(2, kDay + 1, 100)};
    const Timeline timeline = Merge({Write("other.pdb", other), Write("one.pdb", one)});
    EXPECT_TRUE(timeline.Sources()[0].sharesNoRecord);
    EXPECT_TRUE(timeline.Sources()[1].sharesNoRecord);
}

// Equal header times: the later on the command line ranks first. The same file twice:
// every record the same, none doubled.
TEST_F(Merging, TiesGoToTheLaterArgumentAndTheSameFileTwiceDoublesNothing) {
    Backup first;
    first.data = {Steps(1, kDay, 10), Steps(1, kDay, 10), Steps(2, kDay + 1, 20)};  // an id twice on one day
    Backup second = first;
    second.data[2] = Steps(2, kDay + 1, 21);
    const std::string a = Write("a.pdb", first);
    const std::string b = Write("b.pdb", second);
    {
        const Timeline timeline = Merge({a, b});
        EXPECT_EQ(timeline.Sources()[1].rank, 1u);
        ExpectCounts(timeline.Sources()[0], {3, 0, 2, 1, 0, 0});
        EXPECT_EQ(Csv(timeline), "date,Steps,source\r\n2026-03-01,10,b.pdb\r\n2026-03-01,10,b.pdb\r\n2026-03-02,21,b.pdb\r\n");
    }
    {
        const Timeline timeline = Merge({a, a});
        ExpectCounts(timeline.Sources()[1], {3, 3, 0, 0, 0, 0});
        ExpectCounts(timeline.Sources()[0], {3, 0, 3, 0, 0, 0});
        EXPECT_EQ(timeline.RecordCount(), 3u);
    }
    // The last backup time breaks a tie of the modification times.
    second.lastBackup = PalmSeconds(2026, 2, 1);
    const Timeline timeline = Merge({Write("c.pdb", second), a});
    EXPECT_EQ(timeline.Sources()[0].rank, 1u);
}

// When two copies of a record are the same: by the value as the formats give it, a
// choice by its text, a real by its bits; whether the older copy is known by its id or,
// under a new id, by its date and values, and whether or not it has the newer's layout.
TEST_F(Merging, ValuesAreComparedAsTheyAreWritten) {
    struct Case {
        const char* what;
        std::uint8_t typeCode;
        Bytes newer, older;
        bool same;
    };
    const std::vector<Case> cases = {
        {"integer", kInteger, {0, 0, 0, 5}, {0, 0, 0, 6}, false},
        {"yes as 1 and as 255", kYesNo, {1}, {255}, true},
        {"yes and no", kYesNo, {1}, {0}, false},
        {"unset time, zero-filled time", kTime, {255, 255}, {0, 0}, true},
        {"two times", kTime, {8, 30}, {8, 31}, false},
        {"one text, two numbers", kChoice, {2}, {0}, true},  // the lists below differ
        {"a choice without text and a text", kChoice, {9}, {0}, false},
        {"two NaNs of other bits", kReal, {0x7F, 0xC0, 0, 0}, {0x7F, 0xC0, 0, 1}, false},
        {"+0 and -0", kReal, {0, 0, 0, 0}, {0x80, 0, 0, 0}, false},
    };
    int file = 0;
    for (const Case& test : cases) {
        for (const bool newID : {false, true}) {
            for (const bool otherList : {true, false}) {
                if (!otherList && test.typeCode == kChoice && test.same) continue;  // one list: another text
                const std::string what = std::string(test.what) + (newID ? ", under a new id" : "") +
                                         (otherList ? "" : ", one layout");
                Backup newer;
                newer.modified = PalmSeconds(2026, 5, 1);
                newer.tracks = {{test.typeCode, 0, "Value"}};
                newer.lists = {{{"Good", "Fair", "Poor"}}};
                newer.data = {{pdb_writer::DataRecord(kDay).Raw(test.newer), 0, 7}};
                Backup older = newer;
                older.modified = PalmSeconds(2026, 4, 1);
                if (otherList) older.lists = {{{"Poor", "Fair", "Good"}}};
                older.data = {{pdb_writer::DataRecord(kDay).Raw(test.older), 0, newID ? 8u : 7u}};
                const std::string name = std::to_string(file++);
                const Timeline timeline = Merge({Write(name + "new.pdb", newer), Write(name + "old.pdb", older)});
                const TimelineCounts& counts = timeline.Sources()[1].counts;
                if (newID) {
                    EXPECT_EQ(counts.duplicates, test.same ? 1u : 0u) << what;
                    EXPECT_EQ(counts.taken, test.same ? 0u : 1u) << what;
                } else {
                    EXPECT_EQ(counts.same, test.same ? 1u : 0u) << what;
                    EXPECT_EQ(counts.changed, test.same ? 0u : 1u) << what;
                }
            }
        }
    }
}

// Tracks are matched by name and type: a track added, one renamed, a second track of one
// name, choice lists that differ. The newest backup's tracks come first.
TEST_F(Merging, TracksAreMatchedByNameAndTypeAndChoicesByText) {
    Backup older;
    older.tracks = {{kInteger, 0, "Steps"}, {kChoice, 0, "Mood"}, {kReal, 0, "Weight"}, {kInteger, 0, "Steps"}};
    older.lists = {{{"Poor", "Fair", "Good"}}};
    older.data = {{pdb_writer::DataRecord(kDay).Integer(1).Choice(0).Real(80.5f).Integer(2), 0, 1}};
    Backup newer;
    newer.modified = PalmSeconds(2026, 2, 1);
    newer.tracks = {{kInteger, 0, "Steps"}, {kReal, 0, "Mass"}, {kChoice5, 0, "Mood"}, {kTime, 0, "source"}};
    newer.lists = {{{"Good", "Fair", "Poor", "Great"}}};
    newer.data = {{pdb_writer::DataRecord(kDay + 1).Integer(3).Real(81.5f).Choice(3).Time(9, 5), 0, 2}};
    const Timeline timeline = Merge({Write("old.pdb", older), Write("new.pdb", newer)});
    EXPECT_EQ(Csv(timeline),
              "date,Steps,Mass,Mood,source (2),Weight,Steps (2),source\r\n"
              "2026-03-01,1,,Poor,,80.5,2,old.pdb\r\n"
              "2026-03-02,3,81.5,Great,09:05,,,new.pdb\r\n");

    ExportOptions options;
    options.format = ExportFormat::json;
    test_support::StringSink sink;
    ASSERT_TRUE(WriteExport(timeline, options, sink));
    // The merged list: the newer list's texts in their places, then the older one's others.
    EXPECT_NE(sink.bytes.find(R"({"key":"Mood","name":"Mood","type":"choice","choices":["Good","Fair","Poor","Great","","","","",""]})"),
              std::string::npos)
        << sink.bytes;
}

// A changed record names each track whose values differ, with the kept and the replaced
// value, as the formats write them: a track that one copy's backup lacks is none there.
TEST_F(Merging, AChangedRecordNamesTheValuesThatDiffer) {
    Backup older;
    older.tracks = {{kInteger, 0, "Steps"}, {kChoice, 0, "Mood"}, {kReal, 0, "Weight"}};
    older.lists = {{{"Poor", "Good"}}};
    older.data = {{pdb_writer::DataRecord(kDay).Integer(100).Choice(0).Real(80.5f), 0, 1}};
    Backup newer;
    newer.modified = PalmSeconds(2026, 2, 1);
    newer.tracks = {{kInteger, 0, "Steps"}, {kChoice, 0, "Mood"}, {kInteger, 0, "Pulse"}};
    newer.lists = {{{"Good", "Poor"}}};  // the same text under another number is the same value
    newer.data = {{pdb_writer::DataRecord(kDay).Integer(100).Choice(0).Integer(61), 0, 1}};
    const Timeline timeline = Merge({Write("old.pdb", older), Write("new.pdb", newer)});
    ASSERT_EQ(timeline.Changed().size(), 1u);
    const auto text = [](const FieldValue& value) {
        char buffer[kMaxExactValueSize];
        const ExactText exact = WriteExactValue(buffer, value);
        return exact.kind == ExactKind::none ? std::string("none") : std::string(buffer, exact.end);
    };
    std::vector<std::string> values;
    for (const ChangedValue& value : timeline.Changed()[0].values) {
        values.push_back(timeline.Columns()[value.column].key + ": " + text(value.kept) + " for " + text(value.replaced));
    }
    EXPECT_EQ(values, (std::vector<std::string>{"Mood: Good for Poor", "Pulse: 61 for none", "Weight: none for 80.5"}));
}

// A backup that cannot be opened adds nothing; one that fails part way (a bad sector) adds
// the records before the failure; one with an entry where the file cannot be read leaves
// that record out and goes on; the others are merged as if they were not there.
TEST_F(Merging, AFailedBackupAddsWhatWasReadBeforeItsFailure) {
    Backup sound;
    sound.modified = PalmSeconds(2026, 2, 1);
    sound.data = {Steps(1, kDay, 10), Steps(2, kDay + 1, 20)};
    Backup failing;
    failing.data = {Steps(1, kDay, 10), Steps(3, kDay + 2, 30), Steps(4, kDay + 3, 40)};
    Backup unreachable;
    unreachable.data = {Steps(5, kDay + 4, 50), Steps(6, kDay + 5, 60), Steps(7, kDay + 6, 70)};
    unreachable.data[1].offset = 0x80000000u;  // a position the file cannot seek to
    const std::string failingPath = Write("failing.pdb", failing);
    const Bytes failingBytes = Build(failing);
    const Timeline timeline = Merge({Write("sound.pdb", sound), failingPath, m_dir.File("missing.pdb"),
                                     Write("unreachable.pdb", unreachable)},
                                    [&](const std::string& path, CFile& opened) {
                                        if (path != failingPath) return;
                                        opened.Attach(std::make_unique<test_support::FailingFile>(
                                            failingBytes, failingBytes.size() - 2, *StatusOfPath(path)));
                                    });

    const auto& sources = timeline.Sources();
    EXPECT_FALSE(sources[0].failure);
    ASSERT_TRUE(sources[1].failure);
    ExpectCounts(sources[1], {2, 1, 1, 0, 0, 0});
    ASSERT_TRUE(sources[2].failure);
    EXPECT_NE(sources[2].failure->find("missing.pdb"), std::string::npos) << *sources[2].failure;
    ExpectCounts(sources[2], {0, 0, 0, 0, 0, 0});
    EXPECT_EQ(sources[2].rank, 4u);
    EXPECT_FALSE(sources[3].failure);
    ExpectCounts(sources[3], {3, 2, 0, 0, 0, 0});
    EXPECT_EQ(sources[3].counts.unreachable, 1u);
    EXPECT_EQ(Csv(timeline),
              "date,Steps,source\r\n2026-03-01,10,sound.pdb\r\n2026-03-02,20,sound.pdb\r\n2026-03-03,30,failing.pdb\r\n"
              "2026-03-05,50,unreachable.pdb\r\n2026-03-07,70,unreachable.pdb\r\n");
}

// A copy cut short never outranks a whole copy: each record cut in the newer copy is
// repaired from the older whole one, the records past its end come from the whole one, in
// either order of the two; a cut record that no whole copy has is taken with its mark.
TEST_F(Merging, ACutCopyNeverOutranksAWholeOne) {
    Backup whole;
    whole.tracks = {{kInteger, 0, "Steps"}, {kInteger, 0, "Pulse"}};
    for (std::uint32_t id = 1; id <= 4; ++id) {
        whole.data.push_back({pdb_writer::DataRecord(kDay + id).Integer(static_cast<int>(id * 100)).Integer(60 + static_cast<int>(id)), 0, id});
    }
    const Bytes wholeBytes = Build(whole);
    // The newer copy, cut inside the Pulse of its second data record: that record keeps its
    // Steps, and the two after it have no byte in the file.
    Backup newer = whole;
    newer.modified = PalmSeconds(2026, 6, 1);
    Bytes cut = Build(newer);
    cut.resize(cut.size() - 2 * 12 - 2);
    const std::string cutPath = m_dir.Write("cut.pdb", cut);
    const std::string wholePath = Write("whole.pdb", whole);
    for (const auto& order : {std::vector<std::string>{wholePath, cutPath}, std::vector<std::string>{cutPath, wholePath}}) {
        const Timeline timeline = Merge(order);
        const std::size_t cutAt = order[0] == cutPath ? 0 : 1;
        const TableSource& cutSource = timeline.Sources()[cutAt];
        const TableSource& wholeSource = timeline.Sources()[1 - cutAt];
        EXPECT_EQ(cutSource.rank, 1u);
        EXPECT_EQ(cutSource.counts.records, 4u);
        EXPECT_EQ(cutSource.counts.cut, 1u);
        EXPECT_EQ(cutSource.counts.absent, 2u);
        EXPECT_EQ(cutSource.counts.repaired, 1u);
        EXPECT_EQ(cutSource.counts.taken, 1u);
        EXPECT_EQ(wholeSource.counts.taken, 3u);
        EXPECT_EQ(wholeSource.counts.same, 1u);
        ASSERT_EQ(timeline.Changed().size(), 1u);
        EXPECT_EQ(timeline.Changed()[0].kept, 1 - cutAt);
        EXPECT_EQ(timeline.Changed()[0].replaced, cutAt);
        EXPECT_TRUE(timeline.Changed()[0].values.empty()) << "the lost Pulse is not compared, the Steps are equal";
        EXPECT_EQ(Csv(timeline),
                  "date,Steps,Pulse,source\r\n2026-03-02,100,61,cut.pdb\r\n2026-03-03,200,62,whole.pdb\r\n"
                  "2026-03-04,300,63,whole.pdb\r\n2026-03-05,400,64,whole.pdb\r\n");
    }
    // Alone, the cut copy gives its record with the Steps it has and no Pulse.
    const Timeline alone = Merge({cutPath});
    EXPECT_EQ(Csv(alone), "date,Steps,Pulse,source\r\n2026-03-02,100,61,cut.pdb\r\n2026-03-03,200,,cut.pdb\r\n");
}

// A record cut in two copies keeps the copy with more values in the file, whichever ranks
// first.
TEST_F(Merging, OfTwoCutCopiesTheFullerStays) {
    Backup database;
    database.tracks = {{kInteger, 0, "Steps"}, {kInteger, 0, "Pulse"}, {kInteger, 0, "Weight"}};
    database.data = {{pdb_writer::DataRecord(kDay).Integer(100).Integer(61).Integer(80), 0, 1},
                     {pdb_writer::DataRecord(kDay + 1).Integer(200).Integer(62).Integer(81), 0, 2}};
    Backup newer = database;
    newer.modified = PalmSeconds(2026, 6, 1);
    Bytes shorter = Build(newer);
    shorter.resize(shorter.size() - 6);  // inside the Pulse of the last record
    Bytes longer = Build(database);
    longer.resize(longer.size() - 2);  // inside its Weight
    const std::string shorterPath = m_dir.Write("shorter.pdb", shorter);
    const std::string longerPath = m_dir.Write("longer.pdb", longer);
    for (const auto& order : {std::vector<std::string>{shorterPath, longerPath}, std::vector<std::string>{longerPath, shorterPath}}) {
        const Timeline timeline = Merge(order);
        const std::size_t shorterAt = order[0] == shorterPath ? 0 : 1;
        EXPECT_EQ(timeline.Sources()[shorterAt].counts.repaired, 1u);
        EXPECT_EQ(timeline.Sources()[1 - shorterAt].counts.repaired, 0u);
        EXPECT_EQ(Csv(timeline), "date,Steps,Pulse,Weight,source\r\n2026-03-01,100,61,80,shorter.pdb\r\n"
                                 "2026-03-02,200,62,,longer.pdb\r\n");
    }
}

// A backup that a writer changed while it was read takes no part at all: what was read may
// be of two files, so neither its tracks, nor its records, nor its deleted entries count.
TEST_F(Merging, ABackupThatChangedWhileItWasReadTakesNoPart) {
    Backup older;
    older.data = {Steps(1, kDay, 10), Steps(2, kDay + 1, 20)};
    Backup changing;
    changing.modified = PalmSeconds(2026, 2, 1);
    changing.tracks = {{kInteger, 0, "Steps"}, {kReal, 0, "Weight"}};
    changing.data = {{pdb_writer::DataRecord(kDay + 2).Integer(30).Real(80.5f), 0, 3},
                     {pdb_writer::DataRecord(kDay + 1).Integer(20).Real(81.5f), 0x80, 2}};
    const std::string changed = Write("changing.pdb", changing);
    Bytes rewritten = Build(changing);
    rewritten.push_back(0);
    // Its file is let go once merged: the failure tells that the change was seen.
    bool attached = false;
    const Timeline timeline = Merge({changed, Write("old.pdb", older)}, [&](const std::string& path, CFile& opened) {
        if (path != changed) return;
        opened.Attach(std::make_unique<test_support::ChangingFile>(Build(changing), rewritten,
                                                                   test_support::ChangingFile::When{0, 0},
                                                                   *StatusOfPath(path), true));
        attached = true;
    });
    ASSERT_TRUE(attached);

    const auto& sources = timeline.Sources();
    EXPECT_EQ(sources[0].failure, changed + " changed while it was read and took no part in the merge; run again once "
                                            "nothing writes it");
    ExpectCounts(sources[0], {0, 0, 0, 0, 0, 0});
    ExpectCounts(sources[1], {2, 2, 0, 0, 0, 0});
    EXPECT_FALSE(sources[1].sharesNoRecord);
    EXPECT_EQ(Csv(timeline), "date,Steps,source\r\n2026-03-01,10,old.pdb\r\n2026-03-02,20,old.pdb\r\n");
}

// Each backup is opened only once the ones ranked above it are merged: one rewritten
// since its header ranked it is another file by then, and takes no part either.
TEST_F(Merging, ABackupRewrittenSinceItsHeaderRankedItTakesNoPart) {
    Backup newer;
    newer.modified = PalmSeconds(2026, 2, 1);
    newer.data = {Steps(1, kDay, 10)};
    Backup older;
    older.data = {Steps(2, kDay + 1, 20)};
    const std::string newerPath = Write("newer.pdb", newer);
    const std::string olderPath = Write("older.pdb", older);
    Backup rewritten = older;
    rewritten.modified = PalmSeconds(2026, 3, 1);
    rewritten.data.push_back(Steps(3, kDay + 2, 30));
    const Timeline timeline = Merge({olderPath, newerPath}, [&](const std::string& path, CFile&) {
        if (path == newerPath) Write("older.pdb", rewritten);
    });

    const auto& sources = timeline.Sources();
    EXPECT_EQ(sources[0].failure, olderPath + " changed while it was read and took no part in the merge; run again once "
                                              "nothing writes it");
    ExpectCounts(sources[0], {0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(sources[1].failure);
    EXPECT_EQ(Csv(timeline), "date,Steps,source\r\n2026-03-01,10,newer.pdb\r\n");
}

// More choice tracks than a one-byte list index reaches, in two backups: every merged track
// keeps its list, whatever its place, in json, in the sqlite choices and on the page.
TEST_F(Merging, EveryChoiceTrackKeepsItsListPastWhatAByteIndexReaches) {
    constexpr int kTracks = 300;
    const std::vector<pdb_writer::NinerList> lists = {{{"Low", "High"}}, {{"No", "Yes", "Maybe"}}, {{"Red"}}};
    Backup newer;
    newer.modified = PalmSeconds(2026, 2, 1);
    newer.tracks.clear();
    newer.lists = lists;
    const auto firstChoices = [](std::uint32_t day) {
        pdb_writer::DataRecord record(day);
        for (int track = 0; track < kTracks; ++track) record.Choice(0);
        return record;
    };
    for (int track = 0; track < kTracks; ++track) {
        newer.tracks.push_back({kChoice, static_cast<std::uint8_t>(track % 3), "C" + std::to_string(track)});
    }
    newer.data = {{firstChoices(kDay), 0, 1}};
    Backup older = newer;
    older.modified = PalmSeconds(2026, 1, 1);
    older.data = {{firstChoices(kDay + 1), 0, 2}};
    const Timeline timeline = Merge({Write("new.pdb", newer), Write("old.pdb", older)});
    ASSERT_EQ(timeline.RecordCount(), 2u);

    const std::string json = Written(timeline, ExportFormat::json);
    const std::vector<std::string> texts = {R"(["Low","High","","","","","","",""])",
                                            R"(["No","Yes","Maybe","","","","","",""])",
                                            R"(["Red","","","","","","","",""])"};
    std::vector<std::string> lost;  // the tracks whose list json does not give
    for (int track = 0; track < kTracks; ++track) {
        const std::string name = "C" + std::to_string(track);
        if (json.find("{\"key\":\"" + name + "\",\"name\":\"" + name + "\",\"type\":\"choice\",\"choices\":" +
                      texts[static_cast<std::size_t>(track % 3)] + "}") == std::string::npos) {
            lost.push_back(name);
        }
    }
    EXPECT_EQ(lost, std::vector<std::string>{});
    EXPECT_EQ(Written(timeline, ExportFormat::html).find("No choices recorded."), std::string::npos);
    std::string values;  // every record's choice 0 of each track's own list
    for (int track = 0; track < kTracks; ++track) values += std::string(",") + (track % 3 == 0 ? "Low" : track % 3 == 1 ? "No" : "Red");
    const std::string csv = Written(timeline, ExportFormat::csv);
    std::size_t rows = 0;
    for (std::size_t at = csv.find(values + ","); at != std::string::npos; at = csv.find(values + ",", at + 1)) ++rows;
    EXPECT_EQ(rows, 2u) << csv.substr(0, 200);

    const std::string path = m_dir.File("merged.sqlite");
    ExportOptions options;
    options.format = ExportFormat::sqlite;
    ASSERT_EQ(Export(timeline, path, options).outcome, ExportOutcome::written);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* query = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT track_id, group_concat(text, '|') FROM "
                                     "(SELECT track_id, text FROM choices ORDER BY track_id, number) GROUP BY track_id",
                                 -1, &query, nullptr),
              SQLITE_OK);
    const std::vector<std::string> joined = {"Low|High|||||||", "No|Yes|Maybe||||||", "Red||||||||"};
    int held = 0;
    while (sqlite3_step(query) == SQLITE_ROW) {
        const int track = sqlite3_column_int(query, 0) - 1;
        EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(query, 1)), joined[static_cast<std::size_t>(track % 3)])
            << track;
        ++held;
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    EXPECT_EQ(held, kTracks);
}

// The timeline runs by date, then by the rank of the backup, then by the place in its
// file, whatever order each file holds its records in.
TEST_F(Merging, RecordsRunByDateThenRankThenPlace) {
    Backup newest;
    newest.modified = PalmSeconds(2026, 3, 1);
    newest.data = {Steps(1, kDay + 5, 1), Steps(2, kDay + 1, 2), Steps(3, kDay + 3, 3)};
    Backup middle;
    middle.modified = PalmSeconds(2026, 2, 1);
    middle.data = {Steps(10, kDay + 2, 10), Steps(11, kDay + 1, 11), Steps(12, kDay + 4, 12)};
    Backup oldest;
    oldest.data = {Steps(20, kDay + 1, 20), Steps(21, kDay, 21), Steps(22, kDay + 5, 22), Steps(23, kDay + 5, 23)};
    const Timeline timeline =
        Merge({Write("oldest.pdb", oldest), Write("newest.pdb", newest), Write("middle.pdb", middle)});
    EXPECT_EQ(Csv(timeline),
              "date,Steps,source\r\n"
              "2026-03-01,21,oldest.pdb\r\n"
              "2026-03-02,2,newest.pdb\r\n"
              "2026-03-02,11,middle.pdb\r\n"
              "2026-03-02,20,oldest.pdb\r\n"
              "2026-03-03,10,middle.pdb\r\n"
              "2026-03-04,3,newest.pdb\r\n"
              "2026-03-05,12,middle.pdb\r\n"
              "2026-03-06,1,newest.pdb\r\n"
              "2026-03-06,22,oldest.pdb\r\n"
              "2026-03-06,23,oldest.pdb\r\n");
}

// Many records on one day, equal or not, in two backups: each is looked at a few times,
// not once per record of the other backup (that would be 10^9 comparisons here).
TEST_F(Merging, ManyRecordsOfOneDayStayLinear) {
    constexpr int kRecords = 30000;
    Backup newer;
    newer.modified = PalmSeconds(2026, 2, 1);
    Backup older;
    for (int index = 0; index < kRecords; ++index) {
        newer.data.push_back(Steps(static_cast<std::uint32_t>(index), kDay, index % 2 == 0 ? 7 : index));
        older.data.push_back(Steps(static_cast<std::uint32_t>(100000 + index), kDay, index % 2 == 0 ? 7 : -index));
    }
    const Timeline timeline = Merge({Write("newer.pdb", newer), Write("older.pdb", older)});
    // The 7s of the older backup are the newer one's, one each; the rest are new.
    ExpectCounts(timeline.Sources()[1], {kRecords, kRecords / 2, 0, 0, kRecords / 2, 0});
    EXPECT_EQ(timeline.RecordCount(), static_cast<std::size_t>(kRecords + kRecords / 2));
}

// A backup that could not be opened (held by a program writing it) is still one of the
// timeline's files: the export never takes its place, and it keeps its bytes.
TEST_F(Merging, ABackupThatCouldNotBeOpenedIsNeverTheTarget) {
    Backup backup;
    backup.data = {Steps(1, kDay, 10)};
    const std::string held = Write("held.pdb", backup);
    const std::string other = Write("other.pdb", backup);
    const std::string before = test_support::ReadWholeFile(held);
    {
        const test_support::WriterHold writer(held);
        ASSERT_TRUE(writer.holds());
        const Timeline timeline = Merge({held, other});
        ASSERT_TRUE(timeline.Sources()[0].failure);
        EXPECT_FALSE(timeline.Sources()[0].status.known);
        ExportOptions options;
        options.format = ExportFormat::csv;
        EXPECT_EQ(Export(timeline, held, options).outcome, ExportOutcome::isTheDatabase);
    }
    EXPECT_EQ(test_support::ReadWholeFile(held), before);
}

}  // namespace
