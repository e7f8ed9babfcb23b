// The statement-form corpus: QSC sources over every statement form, call and error path,
// with the PRINT/PRINTLN transcript each gives ('|' for "\r\n", a run-time error appended
// as qsc writes it). The executor tests run it from source, the image tests through images.
#pragma once

namespace script::testing {

struct TranscriptCase {
  const char* name;
  const char* source;
  const char* transcript;  // '|' stands for "\r\n"
};

inline const TranscriptCase kStatementCorpus[] = {
    {"if_elseif_else",
     "FOR (x = 1; x <= 4; x++)\nIF (x == 1)\nPRINTLN('one')\nELSEIF (x == 2)\nPRINTLN('two')\n"
     "ELSEIF (x == 3)\nPRINTLN('three')\nELSE\nPRINTLN('other')\nEND\nEND",
     "one|two|three|other|"},
    {"if_without_else", "IF (0)\nPRINT('no')\nEND\nIF ('')\nPRINT('no')\nEND\nIF ('a')\nPRINT('yes')\nEND",
     "yes"},
    {"for_empty_condition_until_break",
     "FOR (i = 0; ; i++)\nIF (i == 3)\nBREAK\nEND\nPRINT(i)\nEND\nPRINTLN()", "012|"},
    {"for_continue_runs_the_step", "FOR (i = 0; i < 5; i++)\nIF (i % 2)\nCONTINUE\nEND\nPRINT(i)\nEND",
     "024"},
    {"for_that_never_runs", "FOR (i = 5; i < 5; i++)\nPRINT('x')\nEND\nPRINT(i)", "5"},
    {"while_break_continue",
     "i = 0\nWHILE (i < 6)\ni++\nIF (i == 2)\nCONTINUE\nEND\nIF (i == 5)\nBREAK\nEND\nPRINT(i)\nEND", "134"},
    {"repeat_until", "i = 0\nREPEAT\nPRINT(i)\ni += 1\nUNTIL (i >= 3)\nREPEAT\nPRINT('x')\nUNTIL (1)",
     "012x"},
    {"repeat_break", "i = 0\nREPEAT\ni++\nIF (i > 2)\nBREAK\nEND\nUNTIL (0)\nPRINT(i)", "3"},
    {"nested_loops",
     "FOR (i = 1; i <= 2; i++)\nFOR (j = 1; j <= 3; j++)\nIF (j == 3)\nBREAK\nEND\nPRINT(i * 10 + j, ' "
     "')\nEND\nEND",
     "11 12 21 22 "},
    {"switch_falls_through_until_break",
     "SWITCH (2)\nCASE 1\nPRINT('a')\nCASE 2\nPRINT('b')\nCASE 3\nPRINT('c')\nBREAK\nCASE 4\nPRINT('d')\n"
     "DEFAULT\nPRINT('e')\nEND\nPRINT('.')",
     "bc."},
    {"switch_default_and_colon", "SWITCH (9)\nCASE 1: PRINT('a')\nBREAK\nDEFAULT\nPRINT('z')\nEND", "z"},
    {"switch_last_case_falls_into_default", "SWITCH (4)\nCASE 4: PRINT('d')\nDEFAULT\nPRINT('e')\nEND", "de"},
    {"switch_string_is_case_sensitive",
     "SWITCH ('abc')\nCASE 'ABC'\nPRINT('upper')\nBREAK\nCASE 'abc'\nPRINT('lower')\nEND", "lower"},
    {"switch_integer_is_not_a_double",
     "SWITCH (1)\nCASE 1.0\nPRINT('double')\nBREAK\nDEFAULT\nPRINT('none')\nEND", "none"},
    {"switch_nil_matches_nil", "SWITCH (x)\nCASE y\nPRINT('nil')\nEND", "nil"},
    {"switch_survives_a_switch_in_a_called_unit",
     "SWITCH ('o' + 'ne')\nCASE g()\nPRINT('one')\nEND\nFUNCTION g\nSWITCH (5)\nCASE 5\nOMCOLLECT()\nEND\n"
     "RETURN 'one'\nEND",
     "one"},
    {"label_goto", "i = 0\nLABEL top\nPRINT(i)\ni++\nIF (i < 3)\nGOTO top\nEND", "012"},
    {"return_ends_main", "PRINT('a')\nRETURN\nPRINT('b')", "a"},
    {"print_text_of_each_type", "a[2] = 1\nPRINTLN(x, 1, 'a', 2.5, 12.0, 0.00123, {|| 1}, a)",
     "(NULL)1a2.512.01.23e-3(BLOCK)(ARRAY)|"},
    {"print_results", "n = PRINT('abc', 'de')\nQOUT(n)\nQQOUT(PRINTLN())", "abcde2||2"},
    {"semicolons_and_comments", "a = 1; b = 2; PRINTLN(a + b) // three\nPRINTLN('a//b')", "3|a//b|"},
    {"ctrl_z_ends_the_text",
     "PRINT('a')\x1a"
     "PRINT('b')",
     "a"},
    {"ctrl_z_after_the_last_line", "PRINT('a')\nPRINT('c')\x1a", "ac"},
    {"continuation_line", "x = 1 +\n2\nPRINTLN(x)", "3|"},
    {"line_number_statements", "# 100\nx = 5\n#0\nPRINTLN(x)", "5|"},
    {"mixed_table_compares_in_conditions",
     "#TABLE 3\nx = 5\nIF (x = 5)\nPRINTLN('eq')\nEND\nWHILE (x = 5)\nx = 6\nEND\nPRINTLN(x)", "eq|6|"},
    {"missing_arguments_are_nil", "f(1)\nFUNCTION f(a, b)\nPRINTLN(a, ' ', b)\nEND", "1 (NULL)|"},
    {"extra_arguments_are_ignored", "f(1, 2, 3)\nFUNCTION f(a, b)\nPRINTLN(a, b)\nEND", "12|"},
    {"by_reference_argument", "n = 1\ninc(@n)\ninc(n)\nPRINTLN(n)\nFUNCTION inc(v)\nv = v + 1\nEND", "2|"},
    // Taking `@` of a variable again, through any chain, leaves the references as they are
    // instead of making the variable refer to itself (reading it then never ended).
    {"reference_taken_again", "x = 1\ny = @x\ny = @x\ny = 5\nPRINTLN(x, y)", "55|"},
    {"reference_to_itself", "y = 3\ny = @y\ny = y + 1\nPRINTLN(y)", "4|"},
    {"reference_through_a_chain", "x = 1\ny = @x\nz = @y\ny = @z\nz = 4\nPRINTLN(x, y, z)", "444|"},
    {"reference_parameter_taken_again", "n = 1\nf(@n)\nPRINTLN(n)\nFUNCTION f(v)\nv = @v\nv = v + 6\nEND",
     "7|"},
    // A comment line before the first unit opens no implicit MAIN of its own.
    {"comment_line_before_a_unit",
     "// first\nFUNCTION f(a)\nRETURN a + 1\nEND\nPRINTLN(f(1))\n// last\nPRINTLN(2)", "2|2|"},
    // Index expressions of a local and a constant, with the local an integer, a double, a
    // text, wide of 16 bits and a by-reference parameter.
    {"index_of_a_local_and_a_constant",
     "v[1] = 10\nv[2] = 20\nv[3] = 30\nj = 2\nPRINTLN(v[j], v[j + 1], v[j - 1], v[j * 1], v[3 - 1])\n"
     "j = 2.7\nPRINTLN(v[j], v[j + 1])\nj = '3'\nPRINTLN(v[j])\nj = 65538\nPRINTLN(v[j], v[j + 1])\n"
     "f(@j, v)\nFUNCTION f(k, a)\nk = 1\nPRINTLN(a[k], a[k + 1])\nEND",
     "2030102020|2030|30|2030|1020|"},
    {"arguments_of_constants_and_locals",
     "PRINTLN(f(2, 2.5, 'x', 7))\nFUNCTION f(a, b, c, d)\nRETURN g(a + 1, b, c, d - 1, 5, a * 4)\nEND\n"
     "FUNCTION g(a, b, c, d, e, h)\nRETURN c + (a + b + d + e + h)\nEND",
     "x24.5|"},
    {"recursion",
     "PRINTLN(fib(15))\nFUNCTION fib(n)\nIF (n < 2)\nRETURN n\nEND\nRETURN fib(n - 1) + fib(n - 2)\nEND",
     "610|"},
    {"procedure_and_return_without_value",
     "PRINTLN(p(), f(), g())\nPROCEDURE p\nRETURN\nEND\nFUNCTION f\nRETURN\nEND\nFUNCTION g\nx = 1\nEND",
     "(NULL)(NULL)(NULL)|"},
    {"local_initialiser_runs_in_place",
     "PRINTLN(f(4))\nFUNCTION f(a)\nLOCAL b := a * 2, c := b + 1\nRETURN c\nEND", "9|"},
    {"locals_are_per_call", "PRINTLN(f(1), f(2))\nFUNCTION f(a)\nLOCAL t\nt = a * 10\nRETURN t\nEND",
     "1020|"},
    {"static_initialiser_runs_once",
     "PRINT(c())\nPRINT(c())\nPRINTLN(c())\nFUNCTION c\nSTATIC n := 0\nSTATIC m := 100\nn++\nRETURN n + "
     "m\nEND",
     "101102103|"},
    {"global_shared_by_units",
     "GLOBAL g\nFUNCTION setg(v)\ng = v\nEND\nFUNCTION getg\nRETURN g\nEND\nsetg(7)\nPRINTLN(getg(), g)",
     "77|"},
    {"code_block_captures_a_local_of_the_unit",
     "PRINTLN(f(41))\nFUNCTION f(a)\nLOCAL b := {|x| a + x}\na = a + 100\nRETURN (b)(1)\nEND", "142|"},
    {"functions_before_main", "FUNCTION twice(x)\nRETURN x * 2\nEND\nPRINTLN(twice(21))", "42|"},
    {"runtime_error_line", "PRINTLN('a')\nx = 1 / 0\nPRINTLN('b')", "a|(2) error E35: Divide by zero."},
    {"error_inside_a_function_names_its_line", "x = f()\nFUNCTION f\nPRINT(1)\nRETURN 1 % 0\nEND",
     "1(4) error E35: Divide by zero."},
    {"error_inside_a_loop", "FOR (i = 0; i < 3; i++)\nPRINT(i)\nIF (i == 1)\nx = 1 / 0\nEND\nEND",
     "01(4) error E35: Divide by zero."},
    {"unknown_function", "PRINT('a')\nnosuch(1)", "a(2) error E43: Unknown Procedure/Function."},
};

}  // namespace script::testing
