/*
 * Builds a small JSON object through the different key and value forms and compares the compact
 * writer's exact text.
 */
#include "datadef/host/qzlib/Json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The forms the quality-token JSON is built with.
TEST(QzLibJson, ValueAndCompactWriter) {
    QzLib::Json::Value root(static_cast<QzLib::Json::ValueType>(0));
    root["url"] = QzLib::Json::Value("http://a");
    root[std::string("br")] = QzLib::Json::Value(320);
    root["id"] = QzLib::Json::Value(std::string("x1"));
    QzLib::Json::FastWriter writer;
    // Members come out sorted by key, not in the order they were set, and a newline ends the text.
    EXPECT_EQ(writer.write(root), "{\"br\":320,\"id\":\"x1\",\"url\":\"http://a\"}\n");
}

}  // namespace
