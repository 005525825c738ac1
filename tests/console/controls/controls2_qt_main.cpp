// One application object for all widget tests, destroyed before exit.
#include "desktop/pooled_threads.h"

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Destroyed after the application: its pooled threads are gone before the exit.
    const vpdesktop::PooledThreadsEnd pooledThreadsEnd;
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
