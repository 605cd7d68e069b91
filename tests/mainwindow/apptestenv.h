#pragma once
// The one QApplication of a window test program: made on first use, deleted
// once every test has run. The web engine that some windows start must be
// shut down by the application it started with; an application left to the
// process's exit crashes there now and then.
#include <gtest/gtest.h>

#include <QApplication>
#include <functional>

namespace apptest {

inline QApplication*& Instance() {
    static QApplication* app = nullptr;
    return app;
}

// The application, made by `make` the first time.
inline QApplication& App(const std::function<QApplication*()>& make) {
    if (!Instance()) Instance() = make();
    return *Instance();
}

class Teardown : public ::testing::Environment {
public:
    void TearDown() override {
        if (!Instance()) return;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        delete Instance();
        Instance() = nullptr;
    }
};
inline const ::testing::Environment* const kTeardown = ::testing::AddGlobalTestEnvironment(new Teardown);

}  // namespace apptest
