// Writers killed with SIGKILL at random moments: a child process changes the files of
// one kind without end, the parent kills it after a few milliseconds and reopens them.
// Every checker must pass (or the open must report the file as left mid-change) and
// every record or block must hold one whole version of itself: the writers make each one
// self-describing. CORVANE_CRASH_KILLS sets the kills per kind (default 25).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

#include "storage/tests/crash_scenarios.h"

namespace {

using crashtest::Seen;

int killsPerKind() {
  const char* text = std::getenv("CORVANE_CRASH_KILLS");
  const int kills = text ? std::atoi(text) : 0;
  return kills > 0 ? kills : 25;
}

// Fits the 10-character name field for records up to 99.
std::string generationText(const std::string& prefix, unsigned generation) {
  return prefix + "g" + std::to_string(generation % 1'000'000);
}

// A blob whose bytes and length follow from its record and generation.
std::string blobFor(int record, unsigned generation) {
  return std::string(size_t(10 + (generation * 37 + unsigned(record) * 11) % 300),
                     char('A' + generation % 26));
}

struct Tally {
  int kills = 0, checked = 0, damaged = 0, detected = 0;
};

class CrashTest : public ::testing::Test {
 protected:
  // Runs `writer` in a child, kills it after a random moment, then `check` reads the
  // files; repeated killsPerKind() times on the same files.
  void killRepeatedly(const char* kind, const std::function<void()>& writer,
                      const std::function<Seen()>& check) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delay(2'000, 40'000);
    Tally tally;
    for (int round = 0; round < killsPerKind(); ++round) {
      const int pid = testsupport::startChild([&] {
        writer();
        return true;
      });
      ASSERT_GT(pid, 0);
      ::usleep(useconds_t(delay(random)));
      ::kill(pid, SIGKILL);
      (void)testsupport::waitChild(pid);
      ++tally.kills;
      crashtest::NoticeLog notices;
      const Seen seen = check();
      ++tally.checked;
      if (!seen.fault.empty()) ++tally.damaged;
      if (seen.detected || !notices.lines.empty()) ++tally.detected;
      ASSERT_EQ(seen.fault, "") << kind << ", kill " << round + 1;
    }
    std::printf("%s: %d kills, %d checks, %d damaged, %d detected at open\n", kind, tally.kills,
                tally.checked, tally.damaged, tally.detected);
    RecordProperty(std::string(kind) + "_detected", tally.detected);
  }

  testsupport::TempDrive drive;
};

TEST_F(CrashTest, KeyedFiles) {
  crashtest::withKeyed(
      drive, [](storage::KeyedFile&) {}, true);
  auto writer = [&] {
    crashtest::withKeyed(drive, [](storage::KeyedFile& file) {
      std::mt19937 random{unsigned(::getpid())};
      crashtest::Steps all;
      for (;;) {
        const int n = int(random() % 3000);
        if (random() % 3 == 0)
          crashtest::changeKeys(file, all, false, n, n + 40);
        else
          crashtest::changeKeys(file, all, true, n, n + 1);
      }
    });
  };
  auto check = [&] {
    Seen seen = crashtest::seeKeyed(drive.path("KEYS.DX"));
    if (seen.detected) {
      // A writer that stopped mid-change: the file is rebuilt as a work area would.
      storage::KeyedPtr file = storage::idxOpen(drive.path("KEYS.DX").c_str(), storage::kKeyedShared);
      if (file) {
        (void)storage::idxEmpty(*file);
        (void)storage::idxClose(std::move(file));
      }
      return seen;
    }
    // Every entry's data is the number its key names.
    for (size_t at = 0; seen.fault.empty() && at + 15 <= seen.state.size(); at += 15) {
      const int n = std::atoi(seen.state.substr(at + 1, 5).c_str());
      const auto low = uint8_t(seen.state[at + 10]), high = uint8_t(seen.state[at + 11]);
      if ((low | high << 8) != (n & 0xFFFF))
        seen.fault = "entry " + seen.state.substr(at, 6) + " holds other data";
    }
    return seen;
  };
  killRepeatedly("keyed file", writer, check);
}

// Records of the people table describe themselves: name, memo and blob all carry the
// record's generation, so a record read with parts of two versions is caught.
std::string recordFault(storage::TableFile& table, uint32_t record) {
  storage::gotoRecord(table, int32_t(record));
  std::string name = storage::fieldValue(table, 1);
  name.erase(name.find_last_not_of(' ') + 1);
  if (name.rfind("r", 0) != 0 || name.find('g') == std::string::npos) return {};  // as the setup wrote it
  const unsigned generation = unsigned(std::atoi(name.substr(name.find('g') + 1).c_str()));  // mod 1,000,000
  const int own = std::atoi(name.substr(1).c_str());
  if (storage::fieldValue(table, 3) != "note of " + name)
    return "record " + std::to_string(record) + ": memo of another version (" + name + ", " +
           storage::fieldValue(table, 3) + ")";
  if (storage::fieldValue(table, 4) != blobFor(own, generation))
    return "record " + std::to_string(record) + ": blob of another version";
  return {};
}

// What the checkers saw, with the first record that is not one whole version of itself.
Seen withRecordsChecked(const testsupport::TempDrive& drive, Seen seen) {
  storage::TablePtr table =
      storage::openTable(drive.path("PEOPLE.DB").c_str(), funcky::kOpenReadWriteDenyNone);
  for (uint32_t r = 1; table && seen.fault.empty() && r <= storage::tableRecordCount(*table); ++r)
    seen.fault = recordFault(*table, r);
  (void)storage::closeTable(std::move(table));
  return seen;
}

void changeRecordsForever(storage::TableFile& table, std::mt19937& random, unsigned& generation) {
  for (;;) {
    const uint32_t count = storage::tableRecordCount(table);
    if ((random() % 8 == 0 && count < 60) || count == 0) (void)storage::appendRecords(table, 1);
    const auto record = int32_t(1 + random() % std::max<uint32_t>(count, 1));
    storage::gotoRecord(table, record);
    generation = (generation + 1) % 1'000'000;
    const std::string name = generationText("r" + std::to_string(record), generation);
    crashtest::putText(table, 1, name);
    crashtest::putText(table, 3, "note of " + name);
    crashtest::putText(table, 4, blobFor(record, generation));
  }
}

TEST_F(CrashTest, TablesWithMemoAndBlobFiles) {
  crashtest::createPeople(drive, 3);
  auto writer = [&] {
    crashtest::withTable(drive, [](storage::TableFile& table) {
      std::mt19937 random{unsigned(::getpid())};
      unsigned generation = unsigned(::getpid() % 100) * 10'000u;
      changeRecordsForever(table, random, generation);
    });
  };
  auto check = [&] { return withRecordsChecked(drive, crashtest::seeTable(drive.path("PEOPLE.DB"))); };
  killRepeatedly("table, memo and blob files", writer, check);
}

std::string storeBlock(int block, unsigned generation) {
  std::string text = "B" + std::to_string(block) + ":" + std::to_string(generation) + ":";
  text.append(size_t((generation * 13 + unsigned(block) * 5) % 900), char('a' + generation % 26));
  return text;
}

TEST_F(CrashTest, NamedBlockStores) {
  crashtest::createStore(drive);
  auto writer = [&] {
    crashtest::withStore(drive, [](storage::ResourceStore* store) {
      std::mt19937 random{unsigned(::getpid())};
      for (unsigned generation = unsigned(::getpid()) * 1000u;; ++generation) {
        const int block = int(random() % 8);
        const std::string name = "Ublock" + std::to_string(block);
        if (random() % 6 == 0) {
          (void)storage::deleteResource(store, name.c_str());
          continue;
        }
        const std::string text = storeBlock(block, generation);
        (void)storage::writeResource(store, name.c_str(), text.data(), uint32_t(text.size()),
                                     generation % 2 ? storage::kResourceScrambled : 0);
      }
    });
  };
  auto check = [&] {
    Seen seen = crashtest::seeStore(drive.path("USER.USR"), drive.hostPath("USER.USR"));
    // Each block reads as one whole version of itself.
    size_t at = 0;
    while (seen.fault.empty() && (at = seen.state.find("Ublock", at)) != std::string::npos) {
      const size_t equals = seen.state.find('=', at), end = seen.state.find(';', equals);
      const std::string value = seen.state.substr(equals + 1, end - equals - 1);
      const int block = std::atoi(seen.state.substr(at + 6).c_str());
      const size_t colon = value.find(':', 1);
      const unsigned generation = unsigned(std::strtoul(value.c_str() + colon + 1, nullptr, 10));
      if (colon == std::string::npos || value != storeBlock(block, generation))
        seen.fault = "block Ublock" + std::to_string(block) + " is not a whole version";
      at = end;
    }
    return seen;
  };
  killRepeatedly("named-block store", writer, check);
}

TEST_F(CrashTest, WorkAreasWithTwoOrders) {
  crashtest::createPeopleWithOrders(drive, 3);
  auto writer = [&] {
    crashtest::withWorkArea(drive, [](storage::WorkArea& area) {
      std::mt19937 random{unsigned(::getpid())};
      for (unsigned generation = unsigned(::getpid() % 100) * 10'000u;;
           generation = (generation + 1) % 1'000'000) {
        const uint32_t count = storage::dbLastRec(area);
        int32_t record = int32_t(1 + random() % std::max<uint32_t>(count, 1));
        if (random() % 6 == 0 && count < 60) record = storage::dbAppend(area);
        if (record == 0) continue;
        (void)storage::dbGoto(area, record);
        const std::string name = generationText("r" + std::to_string(record), generation);
        crashtest::putText(area, 1, name);
        crashtest::putText(area, 2, "c" + std::to_string(generation % 50));
        crashtest::putText(area, 3, "note of " + name);
        crashtest::putText(area, 4, blobFor(record, generation));
        if (random() % 10 == 0) (void)storage::dbDelete(area);
        (void)storage::dbUnlock(area);
      }
    });
  };
  auto check = [&] {
    return withRecordsChecked(drive, crashtest::seeWorkArea(drive, "PEOPLE.DB", crashtest::peopleOrders()));
  };
  killRepeatedly("work area with two orders", writer, check);
}

}  // namespace
