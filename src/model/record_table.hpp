#pragma once
// Each record type as the readers see it, built at compile time from its description in
// model/record_fields.hpp: names, what each field takes, and typed functions that store into a
// record. The streaming reader walks these tables; the fast one takes its names and required fields
// from them and stores through the same descriptions directly, one walk per record type.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "model/record_fields.hpp"
#include "model/record_reader.hpp"

namespace qm::model {
namespace detail {

constexpr std::size_t kMaxFields = 32;  // `seen` holds one bit per field

// One record type as the reader sees it: built at compile time from its description. The places
// are typed there; the reader only hands them back to the functions made for the same record.
struct RecordTable {
  std::string_view noun;
  std::string_view plural;
  std::uint8_t count = 0;
  std::uint32_t required = 0;  // one bit per field
  std::array<std::string_view, kMaxFields> names{};
  std::array<RecordReader::Slot, kMaxFields> slots{};
  void (*put_text)(void* record, std::uint8_t field, std::string& value) = nullptr;
  void (*put_number)(void* record, std::uint8_t field, std::uint32_t value) = nullptr;
  void (*put_flag)(void* record, std::uint8_t field, bool value) = nullptr;
  // The nested record (made present) or the list that field `field` holds.
  void* (*open_field)(void* record, std::uint8_t field) = nullptr;
  // A new record at the end of a list of these records.
  void* (*append)(void* list) = nullptr;
};

template <typename Record>
struct TableOf;
template <typename Record>
constexpr const RecordTable* table_of() {
  return &TableOf<Record>::table;
}

// What a field of each type takes.
template <typename T>
struct SlotOf;
template <>
struct SlotOf<std::string> {
  static constexpr RecordReader::Slot slot{RecordReader::Kind::text, false, nullptr};
};
template <>
struct SlotOf<std::uint32_t> {
  static constexpr RecordReader::Slot slot{RecordReader::Kind::number, false, nullptr};
};
template <>
struct SlotOf<std::optional<std::uint32_t>> {
  static constexpr RecordReader::Slot slot{RecordReader::Kind::number, true, nullptr};
};
template <>
struct SlotOf<bool> {
  static constexpr RecordReader::Slot slot{RecordReader::Kind::flag, false, nullptr};
};
template <typename R>
struct SlotOf<std::optional<R>> {
  static constexpr RecordReader::Slot slot{RecordReader::Kind::record, true, table_of<R>()};
};
template <typename R>
struct SlotOf<std::vector<R>> {
  static constexpr RecordReader::Slot slot{RecordReader::Kind::list, false, table_of<R>()};
};

template <typename T>
constexpr bool is_optional = false;
template <typename T>
constexpr bool is_optional<std::optional<T>> = true;

// Stores into a field of the matching type; the reader never asks for another.
inline void store_text(std::string& to, std::string& value) { to = std::move(value); }
inline void store_number(std::uint32_t& to, std::uint32_t value) { to = value; }
inline void store_number(std::optional<std::uint32_t>& to, std::uint32_t value) { to = value; }
inline void store_flag(bool& to, bool value) { to = value; }
template <typename R>
void* open_value(std::optional<R>& to) {
  return &to.emplace();
}
template <typename R>
void* open_value(std::vector<R>& to) {
  return &to;
}
template <typename T, typename V>
void store_text(T&, V&) {}
template <typename T, typename V>
void store_number(T&, V) {}
template <typename T, typename V>
void store_flag(T&, V) {}
template <typename T>
void* open_value(T&) {
  return nullptr;
}

template <typename Record, std::size_t I>
constexpr auto member_of() {
  return std::get<I>(fields::Describe<Record>::fields).member;
}

template <typename Record, std::size_t... I>
constexpr RecordTable make_table(std::index_sequence<I...>) {
  using D = fields::Describe<Record>;
  static_assert(sizeof...(I) <= kMaxFields);
  RecordTable table;
  table.noun = D::noun;
  table.plural = D::plural;
  table.count = static_cast<std::uint8_t>(sizeof...(I));
  ((table.names[I] = std::get<I>(D::fields).name), ...);
  ((table.slots[I] = SlotOf<typename std::tuple_element_t<I, std::remove_const_t<decltype(D::fields)>>::value_type>::slot),
   ...);
  ((table.required |= is_optional<typename std::tuple_element_t<I, std::remove_const_t<decltype(D::fields)>>::value_type>
                          ? 0U
                          : 1U << I),
   ...);
  table.put_text = [](void* record, std::uint8_t field, std::string& value) {
    auto& r = *static_cast<Record*>(record);
    ((field == I ? store_text(r.*member_of<Record, I>(), value) : void()), ...);
  };
  table.put_number = [](void* record, std::uint8_t field, std::uint32_t value) {
    auto& r = *static_cast<Record*>(record);
    ((field == I ? store_number(r.*member_of<Record, I>(), value) : void()), ...);
  };
  table.put_flag = [](void* record, std::uint8_t field, bool value) {
    auto& r = *static_cast<Record*>(record);
    ((field == I ? store_flag(r.*member_of<Record, I>(), value) : void()), ...);
  };
  table.open_field = [](void* record, std::uint8_t field) -> void* {
    auto& r = *static_cast<Record*>(record);
    void* place = nullptr;
    ((field == I ? (void)(place = open_value(r.*member_of<Record, I>())) : void()), ...);
    return place;
  };
  table.append = [](void* list) -> void* { return &static_cast<std::vector<Record>*>(list)->emplace_back(); };
  return table;
}

template <typename Record>
struct TableOf {
  static constexpr RecordTable table = make_table<Record>(
      std::make_index_sequence<std::tuple_size_v<std::remove_const_t<decltype(fields::Describe<Record>::fields)>>>());
};

}  // namespace detail

}  // namespace qm::model
