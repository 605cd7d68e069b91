#include "app/store/modOptions.h"

#include "app/store/errorlog.h"
#include "app/store/projectfile/modDBFunctions.h"
#include "app/store/projectfile/project.h"
#include "app/store/projectfile/schema.h"
#include "platform/core/error.h"
#include "platform/db/db.h"

namespace modOptions {

namespace {

// A project that lost an option table gets it anew, empty, when an option
// is first written: its options are then as in a new project.
void Ensure(db::Connection& cn, const std::string& table, const std::string& sOptionID) {
    if (!cn.TableExists(table))
        if (const store::TableDef* def = store::FindTable(table)) cn.Execute(store::CreateTableSql(*def));
    db::Recordset rs =
        cn.OpenRecordset("SELECT [Value] FROM [" + table + "] WHERE ([OptionID]=?)", {sOptionID});
    const bool missing = rs.EOF_();
    rs.Close();
    if (missing) cn.Execute("INSERT INTO [" + table + "] (OptionID, Type) VALUES (?,1)", {sOptionID});
}

bool Set(db::Connection& cn, const std::string& table, const char* procedure, const std::string& sOptionID,
         const std::string& sValue) {
    try {
        // The row check and the update succeed or fail together.
        db::Transaction trans(cn);
        Ensure(cn, table, sOptionID);
        cn.Execute("UPDATE [" + table + "] SET [Value]=? WHERE ([OptionID] = ?)",
                   {modDBFunctions::TrimBlanks(sValue), sOptionID});
        trans.Commit();
        return true;
    } catch (const std::exception& e) {
        modMain::LogError("modOptions", std::string(procedure) + " " + sOptionID, e);
        return false;
    }
}

std::string Get(db::Connection& cn, const std::string& table, const std::string& sOptionID) {
    // An option table the file lost (one opened read-only keeps it lost)
    // holds no option: each reads as never set.
    if (!cn.TableExists(table)) return {};
    try {
        db::Recordset rs =
            cn.OpenRecordset("SELECT [Value] FROM [" + table + "] WHERE [OptionID] = ?", {sOptionID});
        // A row made by the insert-if-missing step holds Null until its first value.
        std::string value = rs.EOF_() ? std::string() : rs["Value"].TextOrEmpty();
        rs.Close();
        return value;
    } catch (const std::exception& e) {
        // A damaged page of the options: the option reads as never set, said
        // in the log in words, not in a box of the engine's.
        if (zv::ErrorNumber(e) != zv::err::kNotADatabase) throw;
        modMain::LogErrorOnly("modOptions", "Get " + sOptionID, zv::ErrorNumber(e),
                              "The option " + sOptionID + " could not be read from the project file (" +
                                  zv::ErrorDescription(e) + "); it is read as never set.");
        return {};
    }
}

bool Set(const store::Project& project, const std::string& table, const char* procedure,
         const std::string& sOptionID, const std::string& sValue) {
    db::Connection cn;
    try {
        project.Open(cn);
    } catch (const std::exception& e) {
        modMain::LogError("modOptions", std::string(procedure) + " " + sOptionID, e);
        return false;
    }
    return Set(cn, table, procedure, sOptionID, sValue);
}

std::string Get(const store::Project& project, const std::string& table, const std::string& sOptionID) {
    db::Connection cn;
    project.Open(cn);
    return Get(cn, table, sOptionID);
}

}  // namespace

bool SetOption(db::Connection& cn, const std::string& sOptionID, const std::string& sValue) {
    return Set(cn, "Options", "SetOption", sOptionID, sValue);
}

bool SetExtendedOption(db::Connection& cn, const std::string& sOptionID, const std::string& sValue) {
    return Set(cn, "ExtendedOptions", "SetExtendedOption", sOptionID, sValue);
}

std::string GetOption(db::Connection& cn, const std::string& sOptionID) {
    return Get(cn, "Options", sOptionID);
}

std::string GetExtendedOption(db::Connection& cn, const std::string& sOptionID) {
    return Get(cn, "ExtendedOptions", sOptionID);
}

void EnsureOption(db::Connection& cn, const std::string& sOptionID) {
    Ensure(cn, "Options", sOptionID);
}

void EnsureExtendedOption(db::Connection& cn, const std::string& sOptionID) {
    Ensure(cn, "ExtendedOptions", sOptionID);
}

bool SetOption(const store::Project& project, const std::string& sOptionID, const std::string& sValue) {
    return Set(project, "Options", "SetOption", sOptionID, sValue);
}

bool SetExtendedOption(const store::Project& project, const std::string& sOptionID, const std::string& sValue) {
    return Set(project, "ExtendedOptions", "SetExtendedOption", sOptionID, sValue);
}

std::string GetOption(const store::Project& project, const std::string& sOptionID) {
    return Get(project, "Options", sOptionID);
}

std::string GetExtendedOption(const store::Project& project, const std::string& sOptionID) {
    return Get(project, "ExtendedOptions", sOptionID);
}

}  // namespace modOptions
