#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chainage/chainage_table.h"
#include "chainage/run_correction.h"
#include "runs/library_location.h"
#include "runs/stored_run.h"

namespace sundrel::runs {

struct LibraryConnection;

// The runs a crew has analysed, kept in a real database: one SQLite file
// (nothing to install or start) or a PostgreSQL server a depot's crews
// share. Every value goes into the SQL as a bound parameter.
//
// The schema carries its version and migrates forward when a library of an
// older version is opened; a library written by a newer program is refused
// and left as it is, and so is a database or file that is not a run library
// or is damaged. One library object is used from one thread; any number of
// them, in threads or processes, may open, create and write one library at
// once: creating and migrating the schema, and each store, hold the
// library's write lock (SQLite: the transaction takes it first, BEGIN
// IMMEDIATE; PostgreSQL: an advisory lock), waiting for it up to lockWait().
// Every row read is checked (runFromRows): a library that holds what this
// program never stores is reported damaged, never trusted.
class RunLibrary {
public:
    // Version 1 kept the runs, their files and the sections' judgement;
    // version 2 added the acceptance, the roughness spectra and the profiles;
    // version 3 knows a run by its recordings alone (runs of the same files
    // under other settings merged, the newest judgement kept); version 4
    // keeps how each rail's profile was made (empty for the runs before,
    // all from the chord of three); version 5 keeps the km-post
    // corrections of runs and each line's chainage breaks.
    static constexpr int kSchemaVersion = 5;

    // How long a store or a first open waits for another writer of the
    // library before it gives up.
    static constexpr std::chrono::milliseconds kDefaultLockWait{30000};

    // Opens the library, creating it (a SQLite file and its folder) on first
    // use and migrating an older schema. A SQLite file that is missing or
    // empty is a new library, created with the mode the program's other new
    // files get (0666 less the umask). None, with the reason in `error`
    // (UTF-8, for the status bar; never a password), when it cannot be
    // opened, is newer, is not a run library ("不是本程序的运行库") or is
    // damaged ("运行库已损坏"): such a one is left as it is.
    static std::unique_ptr<RunLibrary> open(const LibraryLocation& location, std::string& error);

    // Opens an existing library for reading only: nothing is created,
    // migrated or written, and the database refuses writes (SQLite opened
    // read-only; a PostgreSQL session whose transactions are read-only).
    // A library of an older schema is refused ("结构版本较旧") rather than
    // migrated, as are a missing file, a newer library and a database that
    // is not a run library. store(), correct() and the like then fail.
    static std::unique_ptr<RunLibrary> openReadOnly(const LibraryLocation& location,
                                                    std::string& error);

    // Creates a library of an older schema version, empty; for the tests
    // of the migration, and for a depot that must stay readable by older
    // programs until they are replaced. False with `error` on failure.
    static bool createAtVersion(const LibraryLocation& location, int version, std::string& error);

    ~RunLibrary();
    RunLibrary(const RunLibrary&) = delete;
    RunLibrary& operator=(const RunLibrary&) = delete;

    const LibraryLocation& location() const { return location_; }
    int schemaVersion() const;

    std::chrono::milliseconds lockWait() const { return lockWait_; }
    void setLockWait(std::chrono::milliseconds wait);

    // Stores a run. A run of the same identity (the same recordings, judged
    // under whatever settings) is replaced by this newer judgement, keeping
    // its id. A run with a value this program never stores (runProblem: a
    // km-post that is not finite or lies beyond ±10 000 km, ...) is refused
    // with its own message. Another writer is waited for up to lockWait(),
    // trying again while the library is busy; a PostgreSQL connection that
    // was lost is opened again. The id, or 0 with the reason in `error` when
    // the run was refused or the library could not be written (nothing of
    // the run is then stored).
    std::int64_t store(const StoredRun& run, std::string& error);

    // A stored run, with its profiles when asked; none when there is no such
    // run, or (said in `error` when given) when the library cannot be read
    // or its rows of the run are damaged.
    std::optional<StoredRun> load(std::int64_t id, bool withProfiles = true,
                                  std::string* error = nullptr);

    struct RunSummary {
        std::int64_t id = 0;
        std::string identity;  // the recordings' (runIdentity)
        std::string startTime;
        std::string line;
        double startM = 0;
        double endM = 0;
        std::string analysedAt;
        std::vector<std::string> files;
    };
    // The runs of a line (every run for an empty one), by start time; none
    // (said in `error` when given) when the library cannot be read or is
    // damaged.
    std::vector<RunSummary> runs(const std::string& line = {}, std::string* error = nullptr);

    // One band of one section of one stored run, with the run's start time.
    struct SectionValue {
        std::int64_t runId = 0;
        std::string startTime;
        recording::RailSide side = recording::RailSide::None;
        double startM = 0;
        double endM = 0;
        double peakToPeakMm = 0;  // the largest window value of the section
        std::optional<double> windowSharePercent;
        // What the window value is: the statistic the run was judged by.
        assessment::WindowStatistic statistic = assessment::WindowStatistic::Range;
    };
    // Every stored section of `line` that overlaps fromM..toM, of `band`
    // (0..3), by start time, then rail, then position. None, with the reason
    // in `error`, for a range that is not finite or lies beyond ±10 000 km,
    // a band outside 0..3, or a library that cannot be read or is damaged.
    std::optional<std::vector<SectionValue>> sectionValues(const std::string& line, double fromM,
                                                           double toM, std::size_t band,
                                                           std::string& error);

    // The km-post correction in force for the recordings of `identity`
    // (runIdentity; a correction may come before the run is stored): the
    // newest one made, which corrects nothing when none was or the last was
    // undone. None, with the reason, when the library cannot be read or its
    // rows are damaged.
    std::optional<chainage::RunCorrection> correction(const std::string& identity,
                                                      std::string& error);
    // Every correction made, the oldest first, undoings included.
    std::optional<std::vector<chainage::RunCorrection>> corrections(const std::string& identity,
                                                                    std::string& error);
    // Makes `correction` the one in force; the ones before are kept. False,
    // with the reason, when it could not be written.
    bool correct(const std::string& identity, const chainage::RunCorrection& correction,
                 std::string& error);
    // Puts back the correction before the one in force (nothing corrected
    // when there was none), kept as a correction of its own with who, when
    // and why. False, with the reason, when nothing is corrected.
    bool undoCorrection(const std::string& identity, const std::string& by, const std::string& at,
                        const std::string& why, std::string& error);

    // A text that changes whenever a run is stored or replaced, a
    // correction made or a line's chainage set: for caches of what is read
    // from the library. None, with the reason, when it cannot be read.
    std::optional<std::string> changeStamp(std::string& error);

    // A line's chainage breaks (none: every km is 1000 m); none, with the
    // reason, when the library cannot be read or its rows are damaged.
    std::optional<chainage::ChainageTable> chainage(const std::string& line, std::string& error);
    // What a new table did to the line's stored runs.
    struct ChainageRemap {
        std::size_t moved = 0;  // runs whose positions changed
        // Runs a changed break lies inside: their positions and section
        // texts follow the new table, their 100 m sections stay cut where
        // the old posts were until they are analysed again.
        std::vector<std::int64_t> crossing;
    };
    // Replaces a line's breaks and, in the same transaction, moves the runs
    // stored on the line to the new table: each run keeps the post it began
    // at (its recordings' or correction's), so every position of it moves by
    // that post's new metres less its old ones; a run a changed break lies
    // inside also takes its sections' texts from the new posts. False, with
    // the reason, when nothing could be written (nothing is then changed).
    bool setChainage(const std::string& line, const chainage::ChainageTable& table,
                     std::string& error, ChainageRemap* remap = nullptr);
    // What a remap did, for the status bar: "运行库中 2 次测量已按新里程表
    // 移位（1 次跨越变更的断链，重新分析后按新公里标划分区段）"; empty when
    // nothing moved.
    static std::string remapText(const ChainageRemap& remap);
    // The lines that have chainage breaks, by name.
    std::optional<std::vector<std::string>> chainageLines(std::string& error);

private:
    RunLibrary(LibraryLocation location, std::unique_ptr<LibraryConnection> connection);

    LibraryLocation location_;
    std::unique_ptr<LibraryConnection> connection_;
    std::chrono::milliseconds lockWait_ = kDefaultLockWait;
};

}  // namespace sundrel::runs
