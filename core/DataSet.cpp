/*
 * Keeps named values of differing types in order of insertion and owns them through raw pointers.
 * setData replaces the first entry of its name, while appendData adds without looking for one;
 * lookups and removal stop at the first match, so the earlier of two equal names counts. Copies
 * are deep, made with clone.
 */
#include <grivane/DataSet.h>

#include <cstring>
#include <memory>

#include <grivane/Error.h>
#include <grivane/TypeName.h>

namespace grv {

DataType::~DataType() = default;

bool DataType::isTypeOf(const std::type_info& type) const {
  // Names, not type_info addresses: the value may have been stored by another library.
  return getTypeName() == type.name();
}

// Delegating makes the object complete before the first entry is copied, so that an allocation
// failing part-way runs the destructor, which frees the entries copied until then.
DataSet::DataSet(const DataSet& other) : DataSet() {
  for (const auto& entry : other.data) appendData(entry.first, entry.second->clone());
}

DataSet& DataSet::operator=(const DataSet& other) {
  if (this == &other) return *this;
  // The copy is complete before the swap, so a failed allocation leaves this set unchanged. The
  // old entries are freed with `copy`.
  DataSet copy(other);
  data.swap(copy.data);
  return *this;
}

DataSet::~DataSet() {
  for (auto& entry : data) delete entry.second;
}

bool DataSet::exist(const std::string& str) const {
  for (const auto& entry : data)
    if (entry.first == str) return true;
  return false;
}

void DataSet::setData(const std::string& str, DataType* value) {
  if (value == nullptr) {
    reportMissingValue(str, "nothing stored");
    return;
  }
  // The set owns the value from here on: should adding the slot throw, the value is freed and not
  // leaked.
  std::unique_ptr<DataType> owned(value);
  for (auto& entry : data) {
    if (entry.first != str) continue;
    delete entry.second;
    entry.second = owned.release();
    return;
  }
  data.emplace_back(str, nullptr);
  // release() cannot throw, so the null placed in the new slot never outlasts the call.
  data.back().second = owned.release();
}

void DataSet::appendData(const std::string& str, DataType* value) {
  if (value == nullptr) {
    reportMissingValue(str, "nothing stored");
    return;
  }
  std::unique_ptr<DataType> owned(value);
  data.emplace_back(str, nullptr);
  data.back().second = owned.release();
}

void DataSet::remove(const std::string& str) {
  for (auto it = data.begin(); it != data.end(); ++it) {
    if (it->first != str) continue;
    delete it->second;
    // Erasing invalidates the iterator, so the loop must end here.
    data.erase(it);
    return;
  }
}

// The set still owns what it returns; the pointer is dead once the entry is replaced or removed.
DataType* DataSet::getData(const std::string& str) const {
  for (const auto& entry : data)
    if (entry.first == str) return entry.second;
  return nullptr;
}

std::vector<std::string> DataSet::getNames() const {
  std::vector<std::string> names;
  for (const auto& entry : data) names.push_back(entry.first);
  return names;
}

void DataSet::reportTypeMismatch(const std::string& name, const std::string& storedType,
                                 const char* requestedType) {
  error() << "data set entry \"" << name << "\" holds a value of type "
          << demangleTypeName(storedType.c_str()) << ", not " << demangleTypeName(requestedType)
          << "; value not read" << std::endl;
}

void DataSet::reportMissingValue(const std::string& name, const char* consequence) {
  error() << "data set entry \"" << name << "\" holds no value; " << consequence << std::endl;
}

}  // namespace grv
