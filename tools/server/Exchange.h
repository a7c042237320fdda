#pragma once

#include <map>
#include <string>
#include <tuple>

namespace server {

struct Request {
    std::string method;
    std::string path;
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> headers; ///< Keys in lower case.
    std::string body;
    /// Tells connections apart. Not part of what was asked.
    int peerPort = 0;

    /// Empty when absent.
    std::string Query(const std::string& key) const { return query.contains(key) ? query.at(key) : ""; }
    std::string Header(const std::string& key) const { return headers.contains(key) ? headers.at(key) : ""; }

    bool operator==(const Request& other) const {
        return std::tie(method, path, query, headers, body) ==
               std::tie(other.method, other.path, other.query, other.headers, other.body);
    }
};

struct Answer {
    int status = 200;
    int errorCode = 0;
    std::string body = {};
};

} // namespace server
