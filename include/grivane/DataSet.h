#ifndef GRIVANE_DATASET_H
#define GRIVANE_DATASET_H

#include <list>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <grivane/CoreExport.h>

namespace grv {

// One stored value of a data set; it remembers the mangled run-time name of its type.
class GRIVANE_CORE_EXPORT DataType {
 public:
  explicit DataType(void* value) : value(value) {}
  virtual ~DataType();
  virtual DataType* clone() const = 0;
  virtual std::string getTypeName() const = 0;
  bool isTypeOf(const std::type_info& type) const;

  void* value;
};

template <typename T>
class TypedData final : public DataType {
 public:
  explicit TypedData(const T& v) : DataType(new T(v)) {}
  ~TypedData() override { delete static_cast<T*>(value); }
  DataType* clone() const override { return new TypedData<T>(*static_cast<T*>(value)); }
  std::string getTypeName() const override { return typeid(T).name(); }
};

// Named parameter values, in insertion order. The first entry of a name is the one that counts.
class GRIVANE_CORE_EXPORT DataSet {
 public:
  DataSet() = default;
  DataSet(const DataSet& other);
  DataSet& operator=(const DataSet& other);
  ~DataSet();

  bool exist(const std::string& str) const;
  // Copies the first entry of that name into `value`; false when there is none, or when the entry
  // holds another type or no value at all (then one line on error() says so and `value` is
  // untouched).
  template <typename T>
  bool get(const std::string& str, T& value) const;
  // Replaces the value of the first entry of that name, or appends a new entry.
  template <typename T>
  void set(const std::string& str, const T& value);
  // Takes ownership of `data`: replaces the first entry of that name, or appends. A null `data`
  // is refused with one line on error(), so that every entry holds a value.
  void setData(const std::string& str, DataType* data);
  // Takes ownership of `data` and appends an entry even when the name is already there; a null
  // `data` is refused as by setData.
  void appendData(const std::string& str, DataType* data);
  void remove(const std::string& str);
  DataType* getData(const std::string& str) const;
  std::vector<std::string> getNames() const;
  std::size_t size() const { return data.size(); }
  bool empty() const { return data.empty(); }

  static void reportTypeMismatch(const std::string& name, const std::string& storedType,
                                 const char* requestedType);
  static void reportMissingValue(const std::string& name, const char* consequence);

 private:
  std::list<std::pair<std::string, DataType*>> data;
};

}  // namespace grv

#include <grivane/cxx/DataSet.cxx>

#endif
