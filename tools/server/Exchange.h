#pragma once

#include <map>
#include <string>

namespace server {

struct Request {
    std::string method;
    std::string path;
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> headers; ///< Keys in lower case.
    std::string body;

    /// Empty when absent.
    std::string Query(const std::string& key) const { return query.contains(key) ? query.at(key) : ""; }
    std::string Header(const std::string& key) const { return headers.contains(key) ? headers.at(key) : ""; }

    bool operator==(const Request&) const = default;
};

struct Answer {
    int status = 200;
    int errorCode = 0;
    std::string body = {};
};

} // namespace server
