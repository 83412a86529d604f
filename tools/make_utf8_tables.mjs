// Writes client/lua/Utf8Tables.cpp, the Unicode tables of the UTF-8 Lua module, from the npm
// packages of the Unicode Character Database. The packages stay outside the repository:
//
//   mkdir -p /tmp/ucd && cd /tmp/ucd && npm init -y >/dev/null &&
//     npm install unicode-7.0.0@0.7.5 @unicode/unicode-7.0.0@2.0.7 easta@7.0.0
//   node tools/make_utf8_tables.mjs /tmp/ucd/node_modules > client/lua/Utf8Tables.cpp
//   clang-format -i client/lua/Utf8Tables.cpp
//
// unicode-7.0.0 gives the categories, properties and case folding. It has no simple case
// mappings; the same data project publishes them for 7.0.0 as @unicode/unicode-7.0.0. easta gives
// the East Asian Width; no release of it carries 7.0.0 data (7.0.0 is the package's own version
// and holds Unicode 15.0.0 widths), so the width tables follow 15.0.0.
//
// Records are built greedily over the sorted code points: a record takes the next code point when
// it has the same offset and keeps the record's step; a record of one code point takes any step,
// so two lone code points can share a record. A record of one code point has step 1.
import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const modules = process.argv[2];
if (!modules) {
    console.error('usage: node tools/make_utf8_tables.mjs NODE_MODULES_FOLDER');
    process.exit(2);
}
const require = createRequire(path.join(path.resolve(modules), 'index.js'));
const ucd = path.join(path.resolve(modules), 'unicode-7.0.0');
const scoped = path.join(path.resolve(modules), '@unicode', 'unicode-7.0.0');

const codePoints = (what) => require(path.join(ucd, what, 'code-points.js'));
const union = (...whats) => [...new Set(whats.flatMap(codePoints))].sort((a, b) => a - b);
const caseMapping = async (kind) =>
    (await import(pathToFileURL(path.join(scoped, 'Simple_Case_Mapping', kind, 'code-points.mjs')))).default;

function eastAsianWidth(types) {
    const { data, types: names } = require(path.join(path.resolve(modules), 'easta', 'generated-data.min.js'));
    const points = [];
    for (const row of data) {
        if (!types.includes(names[row[0]]))
            continue;
        const last = row[1] + (row.length === 3 ? row[2] : 0);
        for (let cp = row[1]; cp <= last; ++cp)
            points.push(cp);
    }
    return points.sort((a, b) => a - b);
}

// [code point, offset] pairs, sorted, to records {first, last, step, offset}.
function compress(pairs) {
    const records = [];
    for (const [cp, offset] of pairs) {
        const last = records[records.length - 1];
        if (last && last.offset === offset && (last.first === last.last || cp - last.last === last.step)) {
            last.step = cp - last.last;
            last.last = cp;
            continue;
        }
        records.push({ first: cp, last: cp, step: 1, offset });
    }
    return records;
}

const hex = (n) => '0x' + n.toString(16).toUpperCase();

function rangeTable(name, points, what) {
    const rows = compress(points.map((cp) => [cp, 0]));
    const body = rows.map((r) => `    {${hex(r.first)}, ${hex(r.last)}, ${r.step}},`).join('\n');
    return `// ${what}\nconst Utf8Range ${name}[] = {\n${body}\n};\nconst size_t ${name}_size = ${rows.length};\n`;
}

function conversionTable(name, map, what) {
    const pairs = [...map].map(([from, to]) => [from, to - from]).sort((a, b) => a[0] - b[0]);
    const rows = compress(pairs);
    const body = rows.map((r) => `    {${hex(r.first)}, ${hex(r.last)}, ${r.step}, ${r.offset}},`).join('\n');
    return `// ${what}\nconst Utf8Conversion ${name}[] = {\n${body}\n};\nconst size_t ${name}_size = ${rows.length};\n`;
}

const fold = new Map([...codePoints('Case_Folding/C'), ...codePoints('Case_Folding/S')]);
const gc = (...names) => union(...names.map((n) => 'General_Category/' + n));
const prop = (name) => codePoints('Binary_Property/' + name);
// Combining marks listed as ambiguous (U+0300-036F, the variation selectors) stay 0 wide: the
// ambiguous table, looked up before the combining one, leaves them out.
const extend = new Set(prop('Grapheme_Extend'));

const tables = [
    conversionTable('tolower_table', await caseMapping('Lowercase'), 'Simple lowercase mapping.'),
    conversionTable('toupper_table', await caseMapping('Uppercase'), 'Simple uppercase mapping.'),
    conversionTable('totitle_table', await caseMapping('Titlecase'), 'Simple titlecase mapping.'),
    conversionTable('tofold_table', fold, 'Simple case folding (statuses C and S).'),
    rangeTable('doublewidth_table', eastAsianWidth(['W', 'F']), 'East Asian Width W or F.'),
    rangeTable('ambiwidth_table', eastAsianWidth(['A']).filter((cp) => !extend.has(cp)),
               'East Asian Width A, less the combining marks (Grapheme_Extend) it lists: they are 0 wide.'),
    rangeTable('compose_table', prop('Grapheme_Extend'), 'Grapheme_Extend.'),
    rangeTable('unprintable_table', prop('Default_Ignorable_Code_Point'), 'Default_Ignorable_Code_Point.'),
    rangeTable('alpha_table', prop('Alphabetic'), 'Alphabetic.'),
    rangeTable('cntrl_table', gc('Control', 'Format', 'Private_Use'), 'General categories Cc, Cf and Co.'),
    rangeTable('digit_table', gc('Decimal_Number'), 'General category Nd.'),
    rangeTable('graph_table', prop('Grapheme_Base'), 'Grapheme_Base.'),
    rangeTable('lower_table', prop('Lowercase'), 'Lowercase.'),
    rangeTable('punct_table',
               gc('Connector_Punctuation', 'Dash_Punctuation', 'Open_Punctuation', 'Close_Punctuation',
                  'Initial_Punctuation', 'Final_Punctuation', 'Other_Punctuation', 'Math_Symbol',
                  'Currency_Symbol', 'Modifier_Symbol'),
               'General categories Pc, Pd, Ps, Pe, Pi, Pf, Po, Sm, Sc and Sk.'),
    rangeTable('space_table', prop('White_Space'), 'White_Space.'),
    rangeTable('upper_table', prop('Uppercase'), 'Uppercase.'),
    rangeTable('alnum_extend_table', gc('Decimal_Number', 'Letter_Number', 'Other_Number', 'Connector_Punctuation'),
               'General categories Nd, Nl, No and Pc.'),
    rangeTable('xdigit_table', prop('Hex_Digit'), 'Hex_Digit: ASCII and fullwidth hexadecimal digits.'),
];

process.stdout.write(`// Generated by tools/make_utf8_tables.mjs from the npm packages unicode-7.0.0 0.7.5,
// @unicode/unicode-7.0.0 2.0.7 (simple case mappings) and easta 7.0.0 (East Asian Width, which
// carries Unicode 15.0.0 data). Do not edit: run the script again (its header says how).
#include "lua/Utf8Tables.h"

${tables.join('\n')}`);
