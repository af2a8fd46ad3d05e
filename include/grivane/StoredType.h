#ifndef GRIVANE_STOREDTYPE_H
#define GRIVANE_STOREDTYPE_H

namespace grv {

namespace detail {

// Whether two stored values are the same value. NaN compares unequal to everything, itself
// included; stored, it is one value like any other, so that a NaN default reads, counts and
// lists as the default.
template <typename TYPE>
bool sameStoredValue(const TYPE& a, const TYPE& b) {
  return a == b;
}
inline bool sameStoredValue(double a, double b) { return a == b || (a != a && b != b); }

}  // namespace detail

// How a value container stores, receives and returns values of TYPE. This form keeps values by
// value; large value types use the pointer form below.
template <typename TYPE>
struct StoredType {
  typedef TYPE Value;
  typedef TYPE ReturnedValue;
  typedef TYPE ReturnedConstValue;
  enum { isPointer = 0 };

  static ReturnedValue get(const Value& value) { return value; }
  static bool equal(const Value& a, ReturnedConstValue b) { return detail::sameStoredValue(a, b); }
  static Value clone(ReturnedConstValue value) { return value; }
  static void destroy(Value) {}
  static Value defaultValue() { return Value(); }
};

// Pointer form, for value types that are costly to copy, such as vectors of values.
template <typename TYPE>
struct StoredType<TYPE*> {
  typedef TYPE* Value;
  typedef TYPE& ReturnedValue;
  typedef const TYPE& ReturnedConstValue;
  enum { isPointer = 1 };

  static ReturnedValue get(const Value& value) { return *value; }
  static bool equal(const Value a, ReturnedConstValue b) { return *a == b; }
  static Value clone(ReturnedConstValue value) { return new TYPE(value); }
  static void destroy(Value value) { delete value; }
  static Value defaultValue() { return new TYPE(); }
};

}  // namespace grv

#endif
