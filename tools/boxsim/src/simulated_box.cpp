/*
 * Simulates one sensor box behind a pseudo-terminal master, driven by a single thread that polls
 * the master and an eventfd. The thread parses host commands, answers each calibration request
 * with a frame built from the current targets, and after a start command lets a Run decide which
 * track frames are due, queuing them in an Outbox that is written as fast as the line takes them.
 * Link carries parser, outbox, run and hang-up schedule from one loop turn to the next. Targets
 * are shared with other threads under targetsMutex_, counters through atomics. stop() wakes the
 * loop through the eventfd, joins it and then closes the descriptors.
 */
#include "boxsim/simulated_box.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "boxsim/host_command_parser.h"

namespace sundrel::boxsim {
namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;
using recording::RailSide;

// Frames that fall due are written together this often, as a UART driver
// hands over what has arrived.
constexpr auto kChunk = std::chrono::milliseconds(2);
// While no host has the port open the master reports a hang-up without end;
// the box looks again this often instead of polling it.
constexpr auto kNoHostPause = std::chrono::milliseconds(20);
// After the last byte of a run cut short by hangUpAfterBytes, the host's
// reader has this long to take it before the device goes (a pseudo-terminal
// drops what the slave has not read when the master closes).
constexpr auto kHangUpLinger = std::chrono::milliseconds(250);
// Frames made ahead of the line; more fall due while the host is not reading.
constexpr std::size_t kOutboxLimit = 64 * 1024;

// errno is read when the exception is built, so call this straight after the failing call, before
// anything else can change errno.
[[noreturn]] void throwSystemError(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

RailSide otherSide(RailSide side) {
    return side == RailSide::Left ? RailSide::Right : RailSide::Left;
}

bool finite(double value) {
    return std::isfinite(value);
}

// Runs in the constructor before any descriptor is opened, so bad options throw
// std::invalid_argument with nothing to release; finite() catches infinities that a plain > 0 lets
// through.
void validate(const BoxOptions& o) {
    auto require = [](bool ok, const char* what) {
        if (!ok) {
            throw std::invalid_argument(std::string("simulated box: ") + what);
        }
    };
    require(o.side == RailSide::Left || o.side == RailSide::Right, "side must be left or right");
    require(o.speedKmh > 0 && finite(o.speedKmh), "speed must be positive");
    require(o.wheelDiameterMm > 0 && finite(o.wheelDiameterMm), "wheel diameter must be positive");
    require(o.pulsesPerTurn > 0, "pulses per turn must be positive");
    require(!o.rateFps || (*o.rateFps > 0 && *o.rateFps <= kLineRateFramesPerS),
            "forced rate must be above 0 and at most the line rate");
    require(o.track.lengthM >= 0 && finite(o.track.lengthM), "spike period must not be negative");
    for (const synth::SensorCalibration& line : o.track.calibration) {
        require(line.slope != 0 && finite(line.slope) && finite(line.intercept),
                "calibration slopes must not be 0");
    }
    require(std::all_of(o.targetsMm.begin(), o.targetsMm.end(), finite) &&
                std::all_of(o.targetScriptMm.begin(), o.targetScriptMm.end(), finite),
            "target distances must be numbers");
    const BoxFaults& f = o.faults;
    for (const auto& at : {f.otherSideAtS, f.silenceAtS, f.burstAtS, f.hangUpAfterS}) {
        require(!at || (*at >= 0 && finite(*at)), "fault times must not be negative");
    }
    require(f.silenceS >= 0 && finite(f.silenceS), "silence must not be negative");
}

// Bytes on their way to the line, and where the frames among them end.
class Outbox {
public:
    std::size_t waiting() const { return bytes_.size() - sent_; }

    void addFrame(const std::array<std::uint8_t, recording::kFrameSize>& frame) {
        bytes_.insert(bytes_.end(), frame.begin(), frame.end());
        // frameEnds_ holds the stream offset just past each frame, counted over the box's whole
        // life: after 5 stray bytes and then a 12-byte frame from offset 0, that frame ends at 17.
        frameEnds_.push_back(queued_ += frame.size());
    }

    void addBytes(const std::vector<std::uint8_t>& bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        // Stray bytes advance the stream offset but record no frame end, so they count as bytes
        // sent, not as frames.
        queued_ += bytes.size();
    }

    const std::uint8_t* next() const { return bytes_.data() + sent_; }

    // Marks `count` bytes as written; returns how many frames that completed.
    std::size_t markWritten(std::size_t count) {
        // A frame counts only once its last byte is written: writing 5 of a 12-byte frame
        // completes none, the remaining 7 complete it.
        sent_ += count;
        written_ += count;
        std::size_t completed = 0;
        while (!frameEnds_.empty() && frameEnds_.front() <= written_) {
            frameEnds_.pop_front();
            ++completed;
        }
        // Written bytes stay at the front of the vector until all have gone, keeping next() a
        // plain offset; the storage is emptied only when nothing waits.
        if (sent_ == bytes_.size()) {
            bytes_.clear();
            sent_ = 0;
        }
        return completed;
    }

    void clear() {
        bytes_.clear();
        sent_ = 0;
        frameEnds_.clear();
        // Moving written_ up to queued_ drops the discarded bytes without counting them, so frame
        // ends added later still compare against the same stream offsets.
        written_ = queued_;
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t sent_ = 0;
    std::deque<std::uint64_t> frameEnds_;  // stream offsets
    std::uint64_t queued_ = 0;
    std::uint64_t written_ = 0;
};

// One run: from a start command to the host's hang-up or the next start.
class Run {
public:
    // Both sources share one plan, one per rail, so an other-side frame replaces the track frame
    // at the same index; the rate is fixed for the run from this start command's P.
    Run(const BoxOptions& options, int pulsesPerFrame, Clock::time_point start)
        : faults_(options.faults),
          source_(planFor(options, pulsesPerFrame), options.side),
          otherSource_(planFor(options, pulsesPerFrame), otherSide(options.side)),
          stray_(strayBytes(options.side)),
          start_(start),
          rate_(framesPerSecond(options, pulsesPerFrame)) {}

    // Silent over [silenceAtS, silenceAtS + silenceS); a zero span makes no silence.
    bool silent(Clock::time_point now) const {
        const double e = elapsed(now);
        return faults_.silenceAtS && e >= *faults_.silenceAtS &&
               e < *faults_.silenceAtS + faults_.silenceS;
    }

    // Adds the frames due by `now` to the outbox, as far as it has room.
    void addDueFrames(Clock::time_point now, Outbox& out) {
        const double e = elapsed(now);
        // Each of these faults fires once per run, on the first turn at or after its time;
        // burstExtra_ then stays in the due count, so the burst frames fall due together and the
        // pace after them is unchanged.
        if (faults_.burstAtS && !burstDone_ && e >= *faults_.burstAtS) {
            burstDone_ = true;
            burstExtra_ = faults_.burstFrames;
        }
        if (faults_.otherSideAtS && !otherSideDone_ && e >= *faults_.otherSideAtS) {
            otherSideDone_ = true;
            otherSideLeft_ = faults_.otherSideFrames;
        }
        // Frame 0 is due at the start. At 960 frames/s and 0.01 s active, floor(9.6) + 1 = 10
        // frames (indices 0-9) are due; a 50-frame burst makes it 60.
        const auto due =
            static_cast<std::size_t>(std::floor(activeSeconds(e) * rate_)) + 1 + burstExtra_;
        // Once 64 KiB wait unsent, next_ stops advancing; the frames stay due and are made in a
        // rush when the host reads again, since due follows the clock.
        for (; next_ < due && out.waiting() < kOutboxLimit; ++next_) {
            if (otherSideLeft_ > 0) {
                --otherSideLeft_;
                out.addFrame(otherSource_.frame(next_));
            } else {
                out.addFrame(source_.frame(next_));
            }
            // Counted by track index: with strayEvery 3, stray bytes follow frames 2, 5, 8 and so
            // on; calibration answers are not counted.
            if (faults_.strayEvery > 0 && (next_ + 1) % faults_.strayEvery == 0) {
                out.addBytes(stray_);
            }
        }
    }

    // When the run next has something to do: the next frame, the end of a
    // silence or a fault that has yet to happen.
    Clock::time_point nextEvent(Clock::time_point now) const {
        const double e = elapsed(now);
        double at = 0;
        if (silent(now)) {
            at = *faults_.silenceAtS + faults_.silenceS;
        } else {
            // Inverts the due formula: frame next_ falls due when active time reaches (next_ -
            // burstExtra_) / rate_, e.g. 10/960 = 0.0104 s; past the silence start the silence
            // length is added to turn active time into run time.
            const double active =
                (static_cast<double>(next_) - static_cast<double>(burstExtra_)) / rate_;
            at = active;
            if (faults_.silenceAtS && active > *faults_.silenceAtS) {
                at += faults_.silenceS;
            }
            // At least one 2 ms chunk ahead, so due frames are batched and an overdue frame does
            // not make the loop spin; a fault still to come pulls the wake-up earlier.
            at = std::max(at, e + Seconds(kChunk).count());
            for (const auto& fault : {faults_.silenceAtS, faults_.burstAtS, faults_.otherSideAtS}) {
                if (fault && *fault > e) {
                    at = std::min(at, *fault);
                }
            }
        }
        return start_ + std::chrono::duration_cast<Clock::duration>(Seconds(at));
    }

private:
    // metresPerFrame comes from the start command's P, so the frame spacing follows the host's
    // request.
    static synth::RecordingPlan planFor(const BoxOptions& options, int pulsesPerFrame) {
        synth::RecordingPlan plan = options.track;
        plan.metresPerFrame =
            metresPerFrame(options.wheelDiameterMm, options.pulsesPerTurn, pulsesPerFrame);
        return plan;
    }

    double elapsed(Clock::time_point now) const { return Seconds(now - start_).count(); }

    // Seconds of the run in which the box was not silent.
    double activeSeconds(double e) const {
        if (!faults_.silenceAtS) {
            return e;
        }
        // Subtracts the part of the silence already elapsed: with silence at 2 s for 1 s, e = 2.5
        // gives 2.0 and e = 4 gives 3.0.
        return e - std::clamp(e - *faults_.silenceAtS, 0.0, faults_.silenceS);
    }

    const BoxFaults faults_;
    const synth::RailFrameSource source_;
    const synth::RailFrameSource otherSource_;
    const std::vector<std::uint8_t> stray_;
    const Clock::time_point start_;
    const double rate_;
    std::size_t next_ = 0;  // index of the next track frame
    std::size_t burstExtra_ = 0;
    std::size_t otherSideLeft_ = 0;
    bool burstDone_ = false;
    bool otherSideDone_ = false;
};

// No deadline gives -1, an endless poll; otherwise milliseconds rounded up so poll does not wake
// early, clamped to 0 for a past deadline and to a minute at most.
int timeoutMs(std::optional<Clock::time_point> until, Clock::time_point now) {
    if (!until) {
        return -1;
    }
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*until - now).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 60'000));
}

}  // namespace

// options_ is declared before targetsMm_, so it is moved in first and targetsMm_ copies the
// moved-in targets.
SimulatedBox::SimulatedBox(BoxOptions options)
    : options_(std::move(options)), targetsMm_(options_.targetsMm) {
    validate(options_);
    // O_NOCTTY keeps the master from becoming the process's controlling terminal.
    masterFd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (masterFd_ < 0) {
        throwSystemError("posix_openpt");
    }
    try {
        std::array<char, 128> name{};
        termios raw{};
        // grantpt and unlockpt must succeed before the host can open the slave; ptsname_r writes
        // its path into the local buffer.
        if (grantpt(masterFd_) != 0 || unlockpt(masterFd_) != 0 ||
            ptsname_r(masterFd_, name.data(), name.size()) != 0) {
            throwSystemError("pseudo-terminal");
        }
        devicePath_ = name.data();
        // Raw on both ends: no echo of the host's commands, no translation of
        // 0x0D bytes in frames.
        if (tcgetattr(masterFd_, &raw) != 0) {
            throwSystemError("tcgetattr");
        }
        cfmakeraw(&raw);
        cfsetspeed(&raw, B115200);
        // Non-blocking, so readHost reads until nothing is left and writeHost takes only what the
        // line accepts now.
        if (tcsetattr(masterFd_, TCSANOW, &raw) != 0 ||
            fcntl(masterFd_, F_SETFL, fcntl(masterFd_, F_GETFL) | O_NONBLOCK) != 0) {
            throwSystemError("pseudo-terminal settings");
        }
        wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wakeFd_ < 0) {
            throwSystemError("eventfd");
        }
        if (!options_.teePath.empty()) {
            teeFd_ =
                ::open(options_.teePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (teeFd_ < 0) {
                throwSystemError(options_.teePath);
            }
        }
        // The thread starts last; any failure before it closes the descriptors opened so far and
        // rethrows.
        thread_ = std::thread([this] { run(); });
    } catch (...) {
        for (int fd : {masterFd_, wakeFd_, teeFd_}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        throw;
    }
}

SimulatedBox::~SimulatedBox() {
    stop();
}

// A second call finds the thread joined and every descriptor at -1, and does nothing; stopping_ is
// set before the eventfd write so the woken loop sees it at the top of its turn.
void SimulatedBox::stop() {
    if (thread_.joinable()) {
        stopping_ = true;
        const std::uint64_t one = 1;
        if (::write(wakeFd_, &one, sizeof one) < 0) {
            // The counter cannot overflow here; the thread also sees stopping_.
        }
        thread_.join();
    }
    for (int* fd : {&masterFd_, &wakeFd_, &teeFd_}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

void SimulatedBox::setTarget(int sensor, double mm) {
    if (sensor < 1 || sensor > static_cast<int>(recording::kSensorCount)) {
        throw std::out_of_range("sensors are numbered 1 to 4");
    }
    const std::lock_guard lock(targetsMutex_);
    targetsMm_[static_cast<std::size_t>(sensor - 1)] = mm;
}

double SimulatedBox::target(int sensor) const {
    if (sensor < 1 || sensor > static_cast<int>(recording::kSensorCount)) {
        throw std::out_of_range("sensors are numbered 1 to 4");
    }
    const std::lock_guard lock(targetsMutex_);
    return targetsMm_[static_cast<std::size_t>(sensor - 1)];
}

BoxCounters SimulatedBox::counters() const {
    return {bytesSent_.load(),           framesSent_.load(),     startCommands_.load(),
            calibrationRequests_.load(), pulsesPerFrame_.load(), hungUp_.load()};
}

std::array<std::uint8_t, recording::kFrameSize> SimulatedBox::calibrationFrame() {
    const std::lock_guard lock(targetsMutex_);
    const std::vector<double>& script = options_.targetScriptMm;
    if (!script.empty()) {
        // With a script, each request first moves all four targets: script {1, 2} gives 1, 2, 2, 2
        // ... or, with cycleTargets, 1, 2, 1, 2; this overwrites any value set through setTarget.
        targetsMm_.fill(script[scriptNext_]);
        if (scriptNext_ + 1 < script.size()) {
            ++scriptNext_;
        } else if (options_.cycleTargets) {
            scriptNext_ = 0;
        }
    }
    const std::size_t base = options_.side == RailSide::Left ? 0 : recording::kSensorCount;
    recording::SensorWords words{};
    for (std::size_t k = 0; k < words.size(); ++k) {
        words[k] = synth::sensorWord(targetsMm_[k], options_.track.calibration[base + k]);
    }
    return recording::makeFrame(options_.side, words);
}

struct SimulatedBox::Link {
    HostCommandParser parser;
    Outbox out;
    std::optional<Run> run;
    std::optional<Clock::time_point> hangUpAt;
    // Bytes the first run may still send when it is cut short by a byte count.
    std::optional<std::uint64_t> byteBudget;
    bool hostGone = false;
};

void SimulatedBox::run() {
    Link link;
    // Loaded once and never refilled, so the budget carries across runs until it is used up.
    link.byteBudget = options_.faults.hangUpAfterBytes;

    // Waits on the eventfd rather than sleeping, so stop() cuts the pause short.
    auto pause = [this](std::chrono::milliseconds span) {
        pollfd wake{wakeFd_, POLLIN, 0};
        ::poll(&wake, 1, static_cast<int>(span.count()));
    };

    while (!stopping_) {
        const auto now = Clock::now();
        if (link.hangUpAt && now >= *link.hangUpAt) {
            // Flagged first: whoever sees the line end also sees the flag.
            hungUp_ = true;
            ::close(masterFd_);
            // With masterFd_ at -1, stop() does not close it again; it still joins the thread.
            masterFd_ = -1;
            return;
        }
        if (link.hostGone) {
            // While no host has the slave open the master reports POLLHUP; a zero-timeout poll
            // checks for it and the loop rests 20 ms between checks.
            pollfd master{masterFd_, POLLIN, 0};
            if (::poll(&master, 1, 0) == 1 && (master.revents & POLLHUP) != 0) {
                pause(kNoHostPause);
                continue;
            }
            link.hostGone = false;
        }

        bool silent = false;
        // Wakes for whichever comes first, the scheduled hang-up or the run's next event; with
        // neither, poll waits on the host or the eventfd alone.
        std::optional<Clock::time_point> wakeAt = link.hangUpAt;
        if (link.run) {
            silent = link.run->silent(now);
            if (!silent) {
                link.run->addDueFrames(now, link.out);
            }
            const auto event = link.run->nextEvent(now);
            wakeAt = wakeAt ? std::min(*wakeAt, event) : event;
        }
        // POLLOUT is asked for only when something may be sent, since a writable master would
        // otherwise wake the loop each turn; a silence holds back calibration answers too, as they
        // share the outbox.
        const bool sending =
            link.out.waiting() > 0 && !silent && (!link.byteBudget || *link.byteBudget > 0);
        std::array<pollfd, 2> fds = {
            pollfd{wakeFd_, POLLIN, 0},
            pollfd{masterFd_, static_cast<short>(sending ? POLLIN | POLLOUT : POLLIN), 0}};
        if (::poll(fds.data(), fds.size(), timeoutMs(wakeAt, now)) < 0) {
            continue;  // EINTR
        }
        const short events = fds[1].revents;
        // Commands are read before a hang-up is handled, though a hang-up in the same turn then
        // discards what they queued.
        if ((events & POLLIN) != 0) {
            readHost(link);
        }
        if ((events & POLLHUP) != 0) {
            // The host closed the port: the run is over and nobody is left to
            // receive what was still on its way.
            link.run.reset();
            link.out.clear();
            link.parser.reset();
            link.hostGone = true;
            continue;
        }
        if ((events & POLLOUT) != 0 && sending) {
            writeHost(link);
        }
    }
}

void SimulatedBox::readHost(Link& link) {
    std::array<std::uint8_t, 256> input{};
    for (;;) {
        const ssize_t n = ::read(masterFd_, input.data(), input.size());
        if (n <= 0) {
            return;
        }
        for (const HostCommand& command :
             link.parser.feed(input.data(), static_cast<std::size_t>(n))) {
            // Anything but a start command counts as a calibration request and is answered at
            // once, queued behind frames already waiting.
            if (command.kind != HostCommand::Kind::Start) {
                ++calibrationRequests_;
                link.out.addFrame(calibrationFrame());
                continue;
            }
            ++startCommands_;
            pulsesPerFrame_ = command.pulsesPerFrame;
            const auto started = Clock::now();
            // A new run restarts at frame 0, distance 0, at the new P; bytes already queued from
            // the previous run still go out.
            link.run.emplace(options_, command.pulsesPerFrame, started);
            // hangUpAt is set at most once: a budget already at 0 (as with --hangup-after-bytes 0)
            // gives the linger, otherwise hangUpAfterS counts from this start.
            if (!link.hangUpAt && link.byteBudget && *link.byteBudget == 0) {
                link.hangUpAt = started + kHangUpLinger;
            }
            if (!link.hangUpAt && options_.faults.hangUpAfterS) {
                link.hangUpAt = started + std::chrono::duration_cast<Clock::duration>(
                                              Seconds(*options_.faults.hangUpAfterS));
            }
        }
    }
}

void SimulatedBox::writeHost(Link& link) {
    // The write is bounded by the remaining byte budget: with 5 bytes left and 12 waiting, only 5
    // are offered, which cuts the frame short.
    const std::size_t allowed = link.byteBudget
                                    ? std::min<std::uint64_t>(*link.byteBudget, link.out.waiting())
                                    : link.out.waiting();
    const ssize_t n = ::write(masterFd_, link.out.next(), allowed);
    if (n <= 0) {
        return;
    }
    const auto count = static_cast<std::size_t>(n);
    // The tee gets exactly the bytes the line took, looping over short writes; on a tee failure
    // the error is printed and the tee is dropped while the box carries on.
    if (teeFd_ >= 0) {
        std::size_t teed = 0;
        while (teed < count) {
            const ssize_t t = ::write(teeFd_, link.out.next() + teed, count - teed);
            if (t <= 0) {
                std::perror("simulated box: tee");
                ::close(teeFd_);
                teeFd_ = -1;
                break;
            }
            teed += static_cast<std::size_t>(t);
        }
    }
    bytesSent_ += count;
    framesSent_ += link.out.markWritten(count);
    if (link.byteBudget) {
        *link.byteBudget -= count;
        if (*link.byteBudget == 0 && !link.hangUpAt) {
            link.hangUpAt = Clock::now() + kHangUpLinger;
        }
    }
}

}  // namespace sundrel::boxsim
