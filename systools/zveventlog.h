#pragma once
// ZVEventLog: writes entries to the system log for any caller. An event
// source is registered in the registry store (HKEY_LOCAL_MACHINE
// "SYSTEM\CurrentControlSet\Services\EventLog\<log>\<source>") the first time
// a thread uses a log and source pair; the entries themselves go to syslog
// through a sink that tests replace.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

enum zvLogEventTypeConstants : std::int32_t {
    zvLogEventTypeError = 1,
    zvLogEventTypeWarning = 2,
    zvLogEventTypeInformation = 4,
};

enum zvLogEventCategoryConstants : std::int32_t {
    zvLogEventCategoryNone = 0,
    zvLogEventCategoryGeneral = 1,
    zvLogEventCategoryInitialization = 2,
    zvLogEventCategorySystem = 3,
    zvLogEventCategoryApplication = 4,
    zvLogEventCategoryLogging = 5,
    zvLogEventCategoryDisk = 6,
    zvLogEventCategoryDatabase = 7,
    zvLogEventCategoryNetwork = 8,
    zvLogEventCategoryPerformance = 9,
    zvLogEventCategorySecurity = 10,
    zvLogEventCategoryRecovery = 11,
    zvLogEventCategoryBackup = 12,
    zvLogEventCategoryShutDown = 13,
};

// One entry as it reaches the sink.
struct ZVEventRecord {
    std::string log;
    std::string source;
    std::int32_t type = zvLogEventTypeInformation;
    std::int32_t category = 0;
    std::int32_t id = 0;
    std::string message;       // the caller's text, as given
    std::string text;          // the event's text from the message table, the message inserted
    std::string categoryText;  // the category's text; empty for category 0
};

// Receives each entry; false when it could not be written.
using ZVEventSink = std::function<bool(const ZVEventRecord&)>;
// Replaces the sink; an empty one restores the default, which writes to syslog.
void ZVSetEventSink(ZVEventSink sink);

// The library's message table: the text of message id (categories 1 to 13,
// events 100 to 999), without its line end; nothing for an id it lacks.
std::optional<std::string> ZVMessageText(std::int32_t id);

class ZVEventLog {
public:
    // Writes one entry. A non-empty EventSource or EventLog argument replaces
    // the property of that name for later calls. Errors: 14000 without a log
    // name, 14001 without a source name, 5201 for an EventID outside 100 to
    // 999, 5200 when the entry or its source registration fails.
    void LogEvent(const std::string& Message, std::int32_t EventType = zvLogEventTypeInformation,
                  std::int32_t EventID = 200, std::int32_t Category = zvLogEventCategoryNone,
                  const std::string& EventSource = "", const std::string& EventLog = "");

    // Writes the four registration values of the source again (error 5002 when
    // one cannot be written); the properties stay as they are.
    void SetupEventSource(const std::string& EventSource = "", const std::string& EventLog = "");

    const std::string& EventLog() const { return eventLog_; }
    void SetEventLog(const std::string& LogName) { eventLog_ = LogName; }
    const std::string& EventSource() const { return eventSource_; }
    void SetEventSource(const std::string& SourceName) { eventSource_ = SourceName; }

private:
    std::string eventLog_ = "Application";
    std::string eventSource_;
};
