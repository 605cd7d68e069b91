#include "app/store/modOptions.h"

#include "app/store/modDBFunctions.h"
#include "app/store/modMain.h"
#include "platform/core/error.h"
#include "platform/db/db.h"

namespace modOptions {

namespace {

void Ensure(db::Connection& cn, const std::string& table, const std::string& sOptionID) {
    db::Recordset rs =
        cn.OpenRecordset("SELECT [Value] FROM [" + table + "] WHERE ([OptionID]=?)", {sOptionID});
    const bool missing = rs.EOF_();
    rs.Close();
    if (missing) cn.Execute("INSERT INTO [" + table + "] (OptionID, Type) VALUES (?,1)", {sOptionID});
}

void Ensure(const std::string& table, const std::string& sOptionID) {
    db::Connection cn;
    cn.Open(modDBFunctions::GetConnectionString());
    Ensure(cn, table, sOptionID);
    cn.Close();
}

bool Set(const std::string& table, const char* procedure, const std::string& sOptionID,
         const std::string& sValue) {
    try {
        db::Connection cn;
        cn.Open(modDBFunctions::GetConnectionString());
        // The row check and the update succeed or fail together.
        db::Transaction trans(cn);
        Ensure(cn, table, sOptionID);
        cn.Execute("UPDATE [" + table + "] SET [Value]=? WHERE ([OptionID] = ?)",
                   {modDBFunctions::TrimBlanks(sValue), sOptionID});
        trans.Commit();
        cn.Close();
        return true;
    } catch (const std::exception& e) {
        modMain::LogError("modOptions", std::string(procedure) + " " + sOptionID, e);
        return false;
    }
}

std::string Get(const std::string& table, const std::string& sOptionID) {
    db::Connection cn;
    cn.Open(modDBFunctions::GetConnectionString());
    db::Recordset rs =
        cn.OpenRecordset("SELECT [Value] FROM [" + table + "] WHERE [OptionID] = ?", {sOptionID});
    // A row made by the insert-if-missing step holds Null until its first value.
    std::string value = rs.EOF_() ? std::string() : rs["Value"].TextOrEmpty();
    rs.Close();
    cn.Close();
    return value;
}

}  // namespace

bool SetOption(const std::string& sOptionID, const std::string& sValue) {
    return Set("Options", "SetOption", sOptionID, sValue);
}

bool SetExtendedOption(const std::string& sOptionID, const std::string& sValue) {
    return Set("ExtendedOptions", "SetExtendedOption", sOptionID, sValue);
}

std::string GetOption(const std::string& sOptionID) {
    return Get("Options", sOptionID);
}

std::string GetExtendedOption(const std::string& sOptionID) {
    return Get("ExtendedOptions", sOptionID);
}

void EnsureOption(const std::string& sOptionID) {
    Ensure("Options", sOptionID);
}

void EnsureExtendedOption(const std::string& sOptionID) {
    Ensure("ExtendedOptions", sOptionID);
}

}  // namespace modOptions
