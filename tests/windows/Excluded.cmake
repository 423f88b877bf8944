# The tests the Windows build leaves out: each is about POSIX (or a system
# Wine does not have) rather than the library. docs/windows.md gives the same
# list with the reasons; keep both in step.

# Source files not built for Windows (relative to tests/).
set(QZ_WINDOWS_EXCLUDED_FILES
  tool/ToolInterruptTest.cpp   # sends SIGINT to the tool
)

# Tests filtered out of each executable (gtest patterns).
set(QZ_WINDOWS_EXCLUDED_manager
  Sorting.TextFollowsStrcollUnderRealCollationRules  # a glibc GBK locale built by localedef
)
set(QZ_WINDOWS_EXCLUDED_tool
  ToolCli.AFullStandardOutputIsAFailure  # /dev/full
)
# They hold the loader's reads in the environment's PRead; on Windows those
# reads are overlapped ReadFile calls done by the system for the work queue's
# completion port, which no environment sees.
set(QZ_WINDOWS_EXCLUDED_persist
  LoadingCancelThreaded.*
)
set(QZ_WINDOWS_EXCLUDED_reliability
  PowerCut.*  # models POSIX durability: names last only once their folder is fsynced
)
# Four-byte GB18030 text needs code page 54936, which Wine 8 lacks (it falls
# back to 936); real Windows has it.
set(QZ_WINDOWS_EXCLUDED_host
  QzPinyin.FourByteGb18030Character
)
set(QZ_WINDOWS_EXCLUDED_list
  HitKey.PathsDifferingOnlyInLetterCaseShareAKey
)
set(QZ_WINDOWS_EXCLUDED_interchange
  InterchangeEncoding.CharactersBeyondGbkKeepTheirGb18030Form
  InterchangeRoundTrip.GbkM3uForOlderSoftware  # a song holding U+20000
)

# Cases slow under Wine (each fails every file call in turn, or starts and
# kills child processes), each run as a test of its own beside the rest of
# its executable: the whole Windows suite then keeps every core busy.
set(QZ_WINDOWS_SPLIT_reliability
  PersistFaults.MainFileSave
  PersistFaults.Backup
  PersistFaults.Renewal
  CrashConsistency.*
)
