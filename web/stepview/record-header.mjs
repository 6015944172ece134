// Writes record-layout.h, the step recorder's record layout (record.mjs) as C++ constants, which
// trace.h checks its Record against: node record-header.mjs OUT.h
import { writeFileSync } from "node:fs";
import process from "node:process";
import { MOST_VALUES, RECORD } from "./record.mjs";

const lines = [
  "// Written by web/stepview/record-header.mjs from record.mjs: the step recorder's record",
  "// layout, which trace.h checks its Record against.",
  "#pragma once",
  "",
  "#include <cstddef>",
  "",
  "namespace trace::layout",
  "{",
  `constexpr unsigned most_values = ${MOST_VALUES};`,
  ...Object.entries(RECORD).flatMap(([name, { offset, size }]) => [
    `constexpr std::size_t ${name}_offset = ${offset};`,
    `constexpr std::size_t ${name}_size = ${size};`,
  ]),
  "} // namespace trace::layout",
  "",
];
writeFileSync(process.argv[2], lines.join("\n"));
