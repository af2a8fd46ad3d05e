// Template definitions of grv::DataSet, included by DataSet.h.

namespace grv {

// Stores and reads values by name: set wraps the value in a TypedData<T>, and get copies it out,
// leaving `value` untouched whenever it returns false.
template <typename T>
bool DataSet::get(const std::string& str, T& value) const {
  for (const auto& entry : data) {
    if (entry.first != str) continue;
    // Must precede the static_cast below, which cannot itself detect a wrong T.
    if (!entry.second->isTypeOf(typeid(T))) {
      reportTypeMismatch(str, entry.second->getTypeName(), typeid(T).name());
      return false;
    }
    if (entry.second->value == nullptr) {
      reportMissingValue(str, "value not read");
      return false;
    }
    value = *static_cast<const T*>(entry.second->value);
    return true;
  }
  return false;
}

template <typename T>
void DataSet::set(const std::string& str, const T& value) {
  setData(str, new TypedData<T>(value));
}

}  // namespace grv
