# The configure-time refusals of the operator's settings, as a table: each row runs the check in a
# CMake of its own (script mode) with one setting changed and expects the check to stop with
# exactly its line, or to pass.
#   cmake -DQV_SOURCE_DIR=<repo> -P cmake/qv_settings_test.cmake
# With QV_SETTINGS_CHECK_ONE set, the script is that child: it takes the defaults of every
# setting not given and runs qv_check_settings.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/qv_settings.cmake)

if(QV_SETTINGS_CHECK_ONE)
  foreach(pair "QV_HOST_PORTAL=www.quorvane.com" "QV_HOST_GAMESITE=login.quorvane.com"
               "QV_HOST_FORUM=bbs.quorvane.com" "QV_HOST_GAMERES=res.quorvane.com" "QV_URL_SCHEME=http"
               "QV_SKIN_DIR=${QV_SOURCE_DIR}/skin" "QV_VERSION_SUFFIX=" "QV_VERSION=")
    string(REPLACE "=" ";" kv "${pair}")
    list(GET kv 0 var)
    if(NOT DEFINED ${var})
      string(LENGTH "${var}=" n)
      string(SUBSTRING "${pair}" ${n} -1 ${var})
    endif()
  endforeach()
  qv_check_settings()
  message(NOTICE "settings accepted")
  return()
endif()

set(rule "a host is a host name, an IPv4 address or a bracketed IPv6 literal, with an optional :port (1-65535).")
set(skin_rule "the skin folder is an existing folder, its path without control characters or semicolons.")
set(suffix_rule "is not a version suffix: empty, or \"-\" followed by letters and digits (dots and hyphens between them).")
set(src "${QV_SOURCE_DIR}")
set(failures 0)
set(rows 0)
# One row: its label, the setting, its value, the line expected ("" = accepted) and one more
# -D setting or "".
function(row label var value expected extra)
  math(EXPR n "${rows} + 1")
  set(rows ${n} PARENT_SCOPE)
  set(args "-DQV_SOURCE_DIR=${src}" "-DQV_SETTINGS_CHECK_ONE=1" "-D${var}=${value}")
  if(extra)
    list(APPEND args "-D${extra}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} ${args} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(bad FALSE)
  if(expected STREQUAL "")
    if(NOT rc EQUAL 0 OR NOT err MATCHES "settings accepted")
      message(NOTICE "FAIL ${label}: ${var}=\"${value}\" should be accepted; got exit ${rc}:\n${err}")
      set(bad TRUE)
    endif()
  else()
    # The message stands on a line of its own, behind CMake's indent.
    string(FIND "${err}" "\n   ${expected}\n" at)
    if(rc EQUAL 0 OR at EQUAL -1)
      message(NOTICE "FAIL ${label}: expected the line\n   ${expected}\ngot exit ${rc}:\n${err}")
      set(bad TRUE)
    endif()
  endif()
  if(bad)
    math(EXPR f "${failures} + 1")
    set(failures ${f} PARENT_SCOPE)
  endif()
endfunction()

row("the defaults" "QV_HOST_PORTAL" "www.quorvane.com" "" "")
row("a host with a port" "QV_HOST_GAMESITE" "127.0.0.1:8080" "" "")
row("a host name with hyphens" "QV_HOST_FORUM" "bbs-1.example.org" "" "")
row("an IPv6 literal with a port" "QV_HOST_GAMERES" "[2001:db8::1]:8443" "" "")
row("the IPv6 loopback" "QV_HOST_GAMERES" "[::1]" "" "")
row("an IPv6 literal ending in IPv4" "QV_HOST_GAMERES" "[::ffff:192.0.2.1]" "" "")
row("https as the scheme" "QV_URL_SCHEME" "https" "" "")
row("a version suffix" "QV_VERSION_SUFFIX" "-dirty" "" "")
row("a scheme" "QV_HOST_GAMESITE" "https://login.example.org"
    "QV_HOST_GAMESITE=\"https://login.example.org\" holds a scheme (the scheme is QV_URL_SCHEME): ${rule}" "")
row("a scheme without slashes" "QV_HOST_PORTAL" "http:www.example.org"
    "QV_HOST_PORTAL=\"http:www.example.org\" holds a scheme (the scheme is QV_URL_SCHEME): ${rule}" "")
row("a path" "QV_HOST_FORUM" "bbs.example.org/forum"
    "QV_HOST_FORUM=\"bbs.example.org/forum\" holds a path: ${rule}" "")
row("a trailing slash" "QV_HOST_PORTAL" "www.example.org/"
    "QV_HOST_PORTAL=\"www.example.org/\" holds a path: ${rule}" "")
row("a query" "QV_HOST_GAMERES" "res.example.org?x=1"
    "QV_HOST_GAMERES=\"res.example.org?x=1\" holds a query: ${rule}" "")
row("a space" "QV_HOST_GAMESITE" "login example.org"
    "QV_HOST_GAMESITE=\"login example.org\" holds a space: ${rule}" "")
row("user information" "QV_HOST_GAMESITE" "user:pw@login.example.org"
    "QV_HOST_GAMESITE=\"user:pw@login.example.org\" holds user information: ${rule}" "")
row("an underscore" "QV_HOST_PORTAL" "www_1.example.org"
    "QV_HOST_PORTAL=\"www_1.example.org\" is not a host name, an IPv4 address or a bracketed IPv6 literal: ${rule}" "")
row("a quote" "QV_HOST_PORTAL" "www.example.org\""
    "QV_HOST_PORTAL=\"www.example.org\"\" is not a host name, an IPv4 address or a bracketed IPv6 literal: ${rule}" "")
row("an empty host" "QV_HOST_FORUM" ""
    "QV_HOST_FORUM=\"\" is empty: ${rule}" "")
row("an empty label" "QV_HOST_FORUM" "bbs..example.org"
    "QV_HOST_FORUM=\"bbs..example.org\" is not a host name, an IPv4 address or a bracketed IPv6 literal: ${rule}" "")
row("a label starting with a hyphen" "QV_HOST_FORUM" "-bbs.example.org"
    "QV_HOST_FORUM=\"-bbs.example.org\" is not a host name, an IPv4 address or a bracketed IPv6 literal: ${rule}" "")
row("a later label starting with a hyphen" "QV_HOST_FORUM" "bbs.-x.example.org"
    "QV_HOST_FORUM=\"bbs.-x.example.org\" is not a host name, an IPv4 address or a bracketed IPv6 literal: ${rule}" "")
row("a label ending with a hyphen" "QV_HOST_FORUM" "bbs-.example.org"
    "QV_HOST_FORUM=\"bbs-.example.org\" is not a host name, an IPv4 address or a bracketed IPv6 literal: ${rule}" "")
row("an IPv4 number past 255" "QV_HOST_GAMERES" "10.0.0.256"
    "QV_HOST_GAMERES=\"10.0.0.256\" is not a host name, an IPv4 address or a bracketed IPv6 literal: ${rule}" "")
row("an unbracketed IPv6 address" "QV_HOST_GAMERES" "2001:db8::1"
    "QV_HOST_GAMERES=\"2001:db8::1\" is not a host name, an IPv4 address or a bracketed IPv6 literal: ${rule}" "")
row("an IPv6 literal with a zone" "QV_HOST_GAMERES" "[fe80::1%25eth0]"
    "QV_HOST_GAMERES=\"[fe80::1%25eth0]\" is not a host name, an IPv4 address or a bracketed IPv6 literal: ${rule}" "")
row("an IPv6 literal with two ::" "QV_HOST_GAMERES" "[1::2::3]"
    "QV_HOST_GAMERES=\"[1::2::3]\" is not a host name, an IPv4 address or a bracketed IPv6 literal: ${rule}" "")
row("port 0" "QV_HOST_GAMESITE" "login.example.org:0"
    "QV_HOST_GAMESITE=\"login.example.org:0\" has a port that is not a number from 1 to 65535: ${rule}" "")
row("a port past 65535" "QV_HOST_GAMESITE" "login.example.org:65536"
    "QV_HOST_GAMESITE=\"login.example.org:65536\" has a port that is not a number from 1 to 65535: ${rule}" "")
row("an empty port" "QV_HOST_GAMESITE" "login.example.org:"
    "QV_HOST_GAMESITE=\"login.example.org:\" has a port that is not a number from 1 to 65535: ${rule}" "")
row("a scheme in capitals" "QV_URL_SCHEME" "HTTPS"
    "QV_URL_SCHEME=\"HTTPS\" is not a scheme the launcher uses: http (the default) or https, in small letters." "")
row("a scheme with its slashes" "QV_URL_SCHEME" "https://"
    "QV_URL_SCHEME=\"https://\" is not a scheme the launcher uses: http (the default) or https, in small letters." "")
row("a skin folder that does not exist" "QV_SKIN_DIR" "${src}/no-such-skin"
    "QV_SKIN_DIR=\"${src}/no-such-skin\" is not an existing folder: ${skin_rule}" "")
row("a relative skin folder" "QV_SKIN_DIR" "skin"
    "QV_SKIN_DIR=\"skin\" is not an absolute path: ${skin_rule}" "")
row("a skin folder as make dist's SKIN_DIR" "QV_SKIN_DIR" "${src}/no-such-skin"
    "SKIN_DIR (passed on as QV_SKIN_DIR)=\"${src}/no-such-skin\" is not an existing folder: ${skin_rule}" "QV_SKIN_DIR_GIVEN_AS=SKIN_DIR")
row("a version suffix without its hyphen" "QV_VERSION_SUFFIX" "dirty"
    "QV_VERSION_SUFFIX=\"dirty\" ${suffix_rule}" "")
row("a version suffix with a slash" "QV_VERSION_SUFFIX" "-a/b"
    "QV_VERSION_SUFFIX=\"-a/b\" ${suffix_rule}" "")
set(version_rule "empty (the project's version), or x.y.z or x.y.z.w, each part a number from 0 to 65535.")
row("a release version" "QV_VERSION" "2.1.0" "" "")
row("a release version of four parts" "QV_VERSION" "2.1.0.65535" "" "")
row("a version with a letter" "QV_VERSION" "2.1b" "QV_VERSION=\"2.1b\" is not a version: ${version_rule}" "")
row("a version part above 16 bits" "QV_VERSION" "1.65536.0"
    "QV_VERSION=\"1.65536.0\" has a part above 65535: ${version_rule}" "")
row("a version as make's VERSION" "QV_VERSION" "1.0"
    "VERSION (passed on as QV_VERSION)=\"1.0\" is not a version: ${version_rule}" "QV_VERSION_GIVEN_AS=VERSION")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${rows} rows failed")
endif()
message(NOTICE "${rows} rows as expected")
