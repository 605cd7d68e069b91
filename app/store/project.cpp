#include "app/store/project.h"

#include "app/store/modDBFunctions.h"
#include "platform/db/db.h"

namespace store {

Project::Project(std::string sDatabasePath, long lSiteID) : path_(std::move(sDatabasePath)), siteId_(lSiteID) {}

Project Project::AtScan(long lSiteID) const {
    Project p = *this;
    p.siteId_ = lSiteID;
    return p;
}

Project Project::WithLock(ProjectLock lock) const {
    Project p = *this;
    p.lock_ = std::make_shared<const ProjectLock>(std::move(lock));
    return p;
}

Project Project::SharingLockOf(const Project& other) const {
    if (!other.Guards(path_)) return *this;
    Project p = *this;
    p.lock_ = other.lock_;
    return p;
}

std::string Project::ConnectionString() const {
    return modDBFunctions::ConnectionStringFor(path_);
}

void Project::Open(db::Connection& cn) const {
    cn.Open(ConnectionString());
}

std::string Project::Folder() const {
    const auto slash = path_.rfind('/');
    return slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
}

}  // namespace store
