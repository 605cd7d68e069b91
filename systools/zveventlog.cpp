/*
 * Writes event log entries. WriteEventLogEntry checks the event id, makes sure of the source's
 * registry registration once per change of log and source on each thread, and builds a record
 * whose text is the id's message text with the message in place of "%1". It then hands the record
 * to the sink set by ZVSetEventSink, or to syslog when none is set. Any failure inside becomes a
 * "Cannot Log Event." error. The ZVEventLog methods fill in a missing log or source from the names
 * the object remembers.
 */
#include "systools/zveventlog.h"

#include <dlfcn.h>
#include <syslog.h>

#include <climits>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "systools/modregistry.h"
#include "systools/zverrors.h"
#include "systools/zvregistry.h"

namespace {

// Guards gSink. WriteEventLogEntry copies the sink out under the lock and calls it after releasing
// it, so a sink that calls ZVSetEventSink does not deadlock on this non-recursive mutex.
std::mutex gSinkMutex;
ZVEventSink gSink;

// The sink used when none is set. It always reports success. For example, source "App", log
// "Application", category text "Disk", id 200 and text "Disk full." give the line "App
// [Application] (Disk) event 200: Disk full.".
bool SyslogSink(const ZVEventRecord& r) {
    int priority = LOG_INFO;
    switch (r.type) {
        case zvLogEventTypeError:
            priority = LOG_ERR;
            break;
        case zvLogEventTypeWarning:
            priority = LOG_WARNING;
            break;
        case 16:
            priority = LOG_WARNING;
            break;  // audit failure
        case 8:
            priority = LOG_NOTICE;
            break;  // audit success
        default:
            break;
    }
    std::string line = r.source + " [" + r.log + "] ";
    if (!r.categoryText.empty()) line += "(" + r.categoryText + ") ";
    line += "event " + std::to_string(r.id) + ": " + r.text;
    // The text is data, never the format.
    ::syslog(LOG_USER | priority, "%s", line.c_str());
    return true;
}

// The pair whose source registration this thread last made sure of.
thread_local std::string tKeptLog;
thread_local std::string tKeptSource;

// Full path of this library's file, registered as the message file.
std::string LibraryPath() {
    // Finds the file holding SyslogSink, which is this library. realpath resolves a relative or
    // linked name. It falls back to the loader's name when realpath fails, and to the bare file
    // name when dladdr finds nothing.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&SyslogSink), &info) && info.dli_fname) {
        if (char* real = ::realpath(info.dli_fname, nullptr)) {
            std::string p = real;
            std::free(real);
            return p;
        }
        return info.dli_fname;
    }
    return "libzvsystls.so";
}

// Type and category must fit in 16 bits. A wider value throws inside WriteEventLogEntry's try, so
// it surfaces as "Cannot Log Event.".
bool Fits16(std::int32_t n) {
    return n >= SHRT_MIN && n <= SHRT_MAX;
}

}  // namespace

namespace modEventLog {

// Returns without writing when EventMessageFile already has a value, unless forced. CategoryCount
// 13 matches the 13 category texts ZVMessageText gives.
void SetupEventLogSource(const std::string& log, const std::string& source, bool force) {
    std::string key = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\" + log + "\\" + source;
    std::string current;
    modRegistry::GetRegValue(HKEY_LOCAL_MACHINE, key, "EventMessageFile", "").ToText(current);
    if (!current.empty() && !force) return;
    std::string path = LibraryPath();
    modRegistry::SetRegValue(HKEY_LOCAL_MACHINE, key, "EventMessageFile", path, zvExpandString);
    modRegistry::SetRegValue(HKEY_LOCAL_MACHINE, key, "TypesSupported", 7, zvLong);
    modRegistry::SetRegValue(HKEY_LOCAL_MACHINE, key, "CategoryMessageFile", path, zvExpandString);
    modRegistry::SetRegValue(HKEY_LOCAL_MACHINE, key, "CategoryCount", 13, zvLong);
}

void WriteEventLogEntry(const std::string& log, const std::string& source, const std::string& message,
                        std::int32_t type, std::int32_t id, std::int32_t category) {
    // Checked outside the try, so a bad id raises its own error rather than "Cannot Log Event.".
    if (id < 100 || id > 999)
        zvsys::Raise(zvsys::kErrEventNumber, zvsys::kSourceZorvikSystemTools,
                     "Invalid Event Number. Use a number between 100 and 999.");
    bool written = false;
    try {
        // The pair is stored only after the setup succeeds, so a failed registration is tried
        // again on the next call.
        if (log != tKeptLog || source != tKeptSource) {
            SetupEventLogSource(log, source, false);
            tKeptLog = log;
            tKeptSource = source;
        }
        if (!Fits16(type) || !Fits16(category)) throw std::range_error("type or category");
        ZVEventRecord r;
        r.log = log;
        r.source = source;
        r.type = type;
        r.category = category;
        r.id = id;
        r.message = message;
        // The message is inserted as plain text: a "%" in it means nothing.
        std::string text = ZVMessageText(id).value_or("%1.");
        // Only the first "%1" is replaced. With id 100 and message "Backup" the text is "The
        // Backup service was installed.". Ids 103 to 107 have no "%1", so their text leaves the
        // message out.
        if (auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, message);
        r.text = text;
        // Only ids 1 to 13 are category texts; the event texts above 99 are not.
        if (category >= zvLogEventCategoryGeneral && category <= zvLogEventCategoryShutDown)
            r.categoryText = *ZVMessageText(category);
        else if (category != 0)
            r.categoryText = "(" + std::to_string(category) + ")";
        ZVEventSink sink;
        {
            std::lock_guard<std::mutex> g(gSinkMutex);
            sink = gSink;
        }
        // A sink that returns false or throws makes the call raise kErrLogEvent.
        written = sink ? sink(r) : SyslogSink(r);
    } catch (...) {
        written = false;
    }
    if (!written) zvsys::Raise(zvsys::kErrLogEvent, zvsys::kSourceZorvikSystemTools, "Cannot Log Event.");
}

}  // namespace modEventLog

void ZVSetEventSink(ZVEventSink sink) {
    std::lock_guard<std::mutex> g(gSinkMutex);
    gSink = std::move(sink);
}

// Ids 1 to 13 give category names, 100 to 107 fixed event texts, 108 to 999 the bare "%1.", and
// any other id no text.
std::optional<std::string> ZVMessageText(std::int32_t id) {
    static const char* const kCategories[] = {
        "General", "Initialization", "System",   "Application", "Logging", "Disk",     "Database",
        "Network", "Performance",    "Security", "Recovery",    "Backup",  "Shut Down"};
    static const char* const kEvents[] = {"The %1 service was installed.",
                                          "The %1 service was removed.",
                                          "The %1 service could not be removed.",
                                          "The control handler could not be installed.",
                                          "The initialization process failed.",
                                          "The service was started.",
                                          "The service received an unsupported request.",
                                          "The service was stopped."};
    if (id >= 1 && id <= 13) return kCategories[id - 1];
    if (id >= 100 && id <= 107) return kEvents[id - 100];
    if (id >= 108 && id <= 999) return "%1.";
    return std::nullopt;
}

namespace {

// For each of the log and the source, either the argument or the stored property must be
// non-empty.
void CheckNames(const std::string& logArg, const std::string& logProp, const std::string& sourceArg,
                const std::string& sourceProp) {
    if (logArg.empty() && logProp.empty())
        zvsys::Raise(zvsys::kErrNoEventLog, zvsys::kSourceEventLog,
                     "You must specify an EventLog or set a value in the EventLog property.");
    if (sourceArg.empty() && sourceProp.empty())
        zvsys::Raise(zvsys::kErrNoEventSource, zvsys::kSourceEventLog,
                     "You must specify an EventSource or set a value in the EventSource property.");
}

}  // namespace

// Names given here replace the stored ones before the write, so they are kept even when the write
// then fails.
void ZVEventLog::LogEvent(const std::string& Message, std::int32_t EventType, std::int32_t EventID,
                          std::int32_t Category, const std::string& EventSource,
                          const std::string& EventLog) {
    CheckNames(EventLog, eventLog_, EventSource, eventSource_);
    if (!EventLog.empty()) eventLog_ = EventLog;
    if (!EventSource.empty()) eventSource_ = EventSource;
    modEventLog::WriteEventLogEntry(eventLog_, eventSource_, Message, EventType, EventID, Category);
}

// Forces the registry values to be rewritten, but does not store the names it is given.
void ZVEventLog::SetupEventSource(const std::string& EventSource, const std::string& EventLog) {
    CheckNames(EventLog, eventLog_, EventSource, eventSource_);
    modEventLog::SetupEventLogSource(EventLog.empty() ? eventLog_ : EventLog,
                                     EventSource.empty() ? eventSource_ : EventSource, true);
}
