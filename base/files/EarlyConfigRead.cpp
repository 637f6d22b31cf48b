#include "base/files/EarlyConfigRead.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <exception>
#include <fstream>

std::optional<std::string> ReadEarlyConfigValue(const std::string& path, const std::string& key, std::string& error) {
  error.clear();
  std::ifstream stream(path, std::ios::binary);
  if (!stream) {
    return std::nullopt;
  }
  try {
    boost::property_tree::ptree tree;
    boost::property_tree::read_xml(stream, tree, 0);
    for (const auto& [name, element] : tree) {
      // Comments and declarations are no elements.
      if (name.empty() || name[0] == '<') {
        continue;
      }
      const boost::optional<std::string> value = element.get_optional<std::string>(key);
      if (value) {
        return *value;
      }
      return std::nullopt;
    }
  } catch (const std::exception& exception) {
    error = exception.what();
    if (error.empty()) {
      error = "unknown error";
    }
  }
  return std::nullopt;
}
