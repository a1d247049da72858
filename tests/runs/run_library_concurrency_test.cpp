// Jobs that open, create and write one run library at once, each on a
// connection of its own: threads of this process, and sundrel-report
// processes as a crew's batch starts them. Against a SQLite file and the
// tests' PostgreSQL server alike.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "run_fixtures.h"
#include "runs/run_library.h"

extern char** environ;

namespace sundrel::runs {
namespace {

using Kind = LibraryLocation::Kind;
using testing::analysedRun;
using testing::plan;
using testing::variantOf;

class RunLibraryTogether : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        auto found = testing::libraryOfKind(GetParam(), scratch_.path().string());
        ASSERT_TRUE(found) << testing::postgres().problem();
        location_ = *found;
        run_ = analysedRun(plan("20261201220000"), scratch_.path().string());
        ASSERT_EQ(run_.rails.size(), 2u);
    }

    // `jobs` threads at once, each with a library of its own opened when
    // all are ready, doing `work`; the errors they met.
    std::vector<std::string> together(
        int jobs,
        const std::function<void(int job, RunLibrary& library, std::string& error)>& work) {
        std::vector<std::string> errors(static_cast<std::size_t>(jobs));
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int job = 0; job < jobs; ++job) {
            threads.emplace_back([&, job] {
                std::string& error = errors[static_cast<std::size_t>(job)];
                ++ready;
                while (ready.load() < jobs) {
                    std::this_thread::yield();
                }
                auto library = RunLibrary::open(location_, error);
                if (library == nullptr) {
                    error = "open: " + error;
                    return;
                }
                work(job, *library, error);
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        return errors;
    }

    std::size_t storedRuns() {
        std::string error;
        auto library = RunLibrary::open(location_, error);
        EXPECT_NE(library, nullptr) << error;
        if (library == nullptr) {
            return 0;
        }
        const std::size_t count = library->runs({}, &error).size();
        EXPECT_TRUE(error.empty()) << error;
        return count;
    }

    sundrel::testing::ScratchFolder scratch_;
    LibraryLocation location_;
    StoredRun run_;
};

// A new, empty library and six first jobs started together: each opens
// it (one creates the schema, the others wait and find it made) and stores
// its runs; none fails ("table library_meta already exists", "duplicate key
// … pg_type_typname_nsp_index", "不是本程序的运行库").
TEST_P(RunLibraryTogether, FirstJobsOnANewLibraryAllStore) {
    constexpr int kJobs = 6;
    const std::vector<std::string> errors =
        together(kJobs, [&](int job, RunLibrary& library, std::string& error) {
            for (int k = 0; k < 2; ++k) {
                if (library.store(variantOf(run_, 2 * job + k), error) == 0) {
                    return;
                }
            }
            error.clear();
        });
    for (std::size_t job = 0; job < errors.size(); ++job) {
        EXPECT_EQ(errors[job], "") << "job " << job;
    }
    EXPECT_EQ(storedRuns(), 2u * kJobs);
}

// Writers of one existing library at once lose no run: a store takes the
// write lock as it begins (a read first, then a write, met another writer
// with "database is locked" at once), and the same run stored by all of
// them at once is one run.
TEST_P(RunLibraryTogether, WritersOfOneLibraryLoseNoRun) {
    {
        std::string error;
        ASSERT_NE(RunLibrary::open(location_, error), nullptr) << error;
    }
    constexpr int kJobs = 4;
    constexpr int kRuns = 6;
    const std::vector<std::string> errors =
        together(kJobs, [&](int job, RunLibrary& library, std::string& error) {
            for (int k = 0; k < kRuns; ++k) {
                if (library.store(variantOf(run_, 100 + job * kRuns + k), error) == 0 ||
                    library.store(run_, error) == 0) {
                    return;
                }
            }
            error.clear();
        });
    for (std::size_t job = 0; job < errors.size(); ++job) {
        EXPECT_EQ(errors[job], "") << "job " << job;
    }
    EXPECT_EQ(storedRuns(), static_cast<std::size_t>(kJobs * kRuns + 1));
}

// Another program holds the write lock for a while: the store waits for it
// and then stores, rather than fail at once.
TEST_P(RunLibraryTogether, AStoreWaitsForAWriterThatHoldsTheLibrary) {
    std::string error;
    auto library = RunLibrary::open(location_, error);
    ASSERT_NE(library, nullptr) << error;
    ASSERT_NE(library->store(variantOf(run_, 1), error), 0) << error;
    std::atomic<bool> holding{false};
    std::string holderError;
    std::thread holder([&] {
        const QString name = QStringLiteral("holder");
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(GetParam() == Kind::Postgres ? "QPSQL" : "QSQLITE", name);
            if (GetParam() == Kind::Postgres) {
                db.setHostName(QString::fromStdString(location_.host));
                db.setPort(location_.port);
                db.setDatabaseName(QString::fromStdString(location_.database));
                db.setUserName(QString::fromStdString(location_.user));
            } else {
                db.setDatabaseName(QString::fromStdString(location_.path));
            }
            if (!db.open()) {
                holderError = db.lastError().text().toStdString();
                holding = true;
                return;
            }
            QSqlQuery query(db);
            // SQLite: the write lock; PostgreSQL: the lock a store of the run takes.
            const bool locked =
                GetParam() == Kind::Postgres
                    ? query.exec("BEGIN") &&
                          query.exec(QString::fromStdString(
                              "SELECT pg_advisory_xact_lock(1398099525, hashtext('" +
                              run_.identity + "'))"))
                    : query.exec("BEGIN IMMEDIATE") &&
                          query.exec("UPDATE runs SET staff = 'holder'");
            if (!locked) {
                holderError = query.lastError().text().toStdString();
            }
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            query.exec("COMMIT");
        }
        QSqlDatabase::removeDatabase(name);
    });
    while (!holding) {
        std::this_thread::yield();
    }
    const auto began = std::chrono::steady_clock::now();
    const std::int64_t id = library->store(run_, error);
    const auto waited = std::chrono::steady_clock::now() - began;
    holder.join();
    ASSERT_EQ(holderError, "");
    EXPECT_NE(id, 0) << error;
    EXPECT_GT(waited, std::chrono::milliseconds(300)) << "it waited for the holder";
}

// sundrel-report --store started four times at once on a new library, as a
// batch starts its jobs: every one stores its pair.
TEST_P(RunLibraryTogether, ReportToolsStartedTogetherOnANewLibraryAllStore) {
    constexpr int kTools = 4;
    std::vector<std::string> folders;
    for (int t = 0; t < kTools; ++t) {
        const std::string folder = scratch_.file("season" + std::to_string(t));
        synth::RecordingPlan p = plan("2026010" + std::to_string(t + 1) + "220000");
        p.lengthM = 150;
        synth::writeRecordingPair(p, folder);
        folders.push_back(folder);
    }
    const std::string library = GetParam() == Kind::Postgres
                                    ? "postgresql://" + location_.user + "@" + location_.host +
                                          ":" + std::to_string(location_.port) + "/" +
                                          location_.database
                                    : location_.path;
    std::vector<pid_t> tools;
    for (int t = 0; t < kTools; ++t) {
        const std::string output = scratch_.file("tool" + std::to_string(t) + ".txt");
        std::vector<std::string> args = {SUNDREL_REPORT,
                                         "--store",
                                         "--library",
                                         library,
                                         "--config",
                                         scratch_.file("no-config.ini"),
                                         folders[static_cast<std::size_t>(t)]};
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, SUNDREL_REPORT, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        tools.push_back(pid);
    }
    for (int t = 0; t < kTools; ++t) {
        int status = 0;
        ASSERT_EQ(::waitpid(tools[static_cast<std::size_t>(t)], &status, 0),
                  tools[static_cast<std::size_t>(t)]);
        std::ifstream in(scratch_.file("tool" + std::to_string(t) + ".txt"));
        const std::string said(std::istreambuf_iterator<char>(in), {});
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "tool " << t << ":\n" << said;
    }
    EXPECT_EQ(storedRuns(), static_cast<std::size_t>(kTools));
}

INSTANTIATE_TEST_SUITE_P(Both, RunLibraryTogether, ::testing::Values(Kind::Sqlite, Kind::Postgres),
                         [](const ::testing::TestParamInfo<Kind>& param) {
                             return param.param == Kind::Sqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
}  // namespace sundrel::runs
