@echo off
rem Runs respx_7waves.exe on every record (*.csv) of the current folder at one damping, one
rem record after another, and writes each table under t\ with its record's name.
rem
rem   cd /d C:\my-records
rem   C:\respx_7waves\run_all.bat 0.05
rem
rem DAMPING is a fraction of critical damping written as a decimal, 0 <= DAMPING < 1 (0.05, .05),
rem checked once before any record runs. The program is the one named by RESPX_7WAVES, else
rem respx_7waves.exe beside this file, else on PATH. Run one run_all.bat per folder at a time.
rem
rem Each record is copied as r.csv into a folder of the batch's own inside t\
rem (.respx-job-windows_NNNN), the program runs there with the answers r.csv, DAMPING and t.csv
rem from a file, and only when it ends with status 0 is t.csv moved to t\<record's name>: a rename
rem within one volume. So record names may be of any length and characters (the program reads at
rem most 20 bytes per answer, in the console's code page), and a table appears under its final
rem name only when it is complete. A failed record is reported with the program's report (also
rem kept in run_all.errors), and the others go on. The exit status is 0 when every record was
rem done, 1 when some failed, 2 when nothing started.
rem
rem The record's name reaches the commands only as the loop variable %%f, which cmd expands after
rem it has parsed the line: a name with blanks, %, ^, &, ! or parentheses stays one name. No name
rem goes through CALL (which expands % and doubles ^) or an environment variable, and no block is
rem piped into the program (Wine's cmd does not pipe one). Inside a block every IF takes its
rem command in parentheses: Wine's cmd loses the end of a block after a bare "if ... command".
rem (Wine's cmd, unlike Windows', also expands %%f again inside a name and crashes on a name
rem holding "%%f": such a record stops the batch there, under Wine only.)
setlocal DisableDelayedExpansion
set "me=run_all.bat"
if "%~1"=="" goto usage
if not "%~2"=="" goto usage

rem The damping: digits and at most one dot, at least one digit, nothing but zeros before the dot,
rem at most 20 characters. Quotes become # first, so that they cannot end a quoted string here.
set "damping=%~1"
set "damping=%damping:"=#%"
rem (Wine's cmd reads past the end of a text shorter than a substring's start: it is padded.)
set "probe=%damping%####################"
if not "%probe:~20,1%"=="#" goto bad_damping
for /f "delims=0123456789." %%c in ("%damping%") do goto bad_damping
if "%damping:.=%"=="" goto bad_damping
set "fraction=%damping:*.=%"
if not "%fraction:.=%"=="%fraction%" goto bad_damping
for /f "delims=." %%a in ("x%damping%") do set "whole=%%a"
set "whole=%whole:0=%"
if not "%whole%"=="x" goto bad_damping

set "program=%RESPX_7WAVES%"
if not defined program if exist "%~dp0respx_7waves.exe" set "program=%~dp0respx_7waves.exe"
if not defined program for %%p in (respx_7waves.exe) do set "program=%%~$PATH:p"
if not defined program goto no_program
rem A full path: the program runs in the job folder.
for %%p in ("%program%") do set "program=%%~fp"
if not exist "%program%" goto no_program

rem "*.csv" also matches the short 8.3 names of longer extensions (.csvx): the extension is checked.
set /a records=0
for %%f in (*.csv) do (
  if /i "%%~xf"==".csv" (set /a records+=1)
)
if %records%==0 goto no_records

if not exist "t\" mkdir t 2>nul
if not exist "t\" goto no_output_folder
rem Job folders left by a batch that was stopped (Ctrl+C, a closed window). Under Wine a name
rem starting with a dot is hidden, and only DIR /A lists hidden folders.
for /f "delims=" %%d in ('dir /b /ad /a "t\.respx-job-windows_*" 2^>nul') do (
  rmdir /s /q "t\%%d"
)
rem The folder is claimed by MKDIR, which fails where it exists: two batches started in the same
rem second draw the same RANDOM numbers. Wine's MKDIR, MOVE and ECHO do not set ERRORLEVEL
rem as Windows' do, and its || and && follow ERRORLEVEL: it is cleared by "(call )" before
rem MKDIR, and MOVE and COPY are judged by the files they leave.
set /a tries=0
:claim
set /a tries+=1
if %tries% gtr 100 goto no_job_folder
set "job=t\.respx-job-windows_%RANDOM%%RANDOM%"
(call )
mkdir "%job%" 2>nul
if errorlevel 1 goto claim
> "%job%\answers.txt" echo r.csv
>>"%job%\answers.txt" echo %damping%
>>"%job%\answers.txt" echo t.csv
if exist run_all.errors del run_all.errors

set /a done=0
set /a failed=0
for %%f in (*.csv) do (
  if /i "%%~xf"==".csv" (
    set "status="
    del /q "%job%\r.csv" "%job%\t.csv" "%job%\err.txt" 2>nul
    copy /b /y "%%f" "%job%\r.csv" >nul 2>nul
    if not exist "%job%\r.csv" (set "status=the record could not be copied")
    if exist "t\%%f\" (set "status=a folder of its name is in the way in t")
    if not defined status (
      pushd "%job%"
      (call )
      "%program%" <answers.txt >nul 2>err.txt
      if errorlevel 1 (call set "status=exit status %%errorlevel%%")
      if not errorlevel 0 (call set "status=exit status %%errorlevel%%")
      popd
    )
    if not defined status (
      move /y "%job%\t.csv" "t\%%f" >nul 2>nul
      if exist "%job%\t.csv" (set "status=the table could not be moved into t")
    )
    if defined status (
      set /a failed+=1
      >>run_all.errors echo %me%: %%f: FAILED
      >>run_all.errors call echo   %%status%%
      if exist "%job%\err.txt" (>>run_all.errors type "%job%\err.txt")
      echo %me%: %%f: FAILED 1>&2
      call echo   %%status%% 1>&2
      if exist "%job%\err.txt" (type "%job%\err.txt" 1>&2)
    ) else (
      set /a done+=1
    )
  )
)
rmdir /s /q "%job%"
if %failed%==0 (
  echo %me%: %records% records: %done% done, 0 failed; tables in t\
  exit /b 0
)
echo %me%: %records% records: %done% done, %failed% failed; tables in t\, 1>&2
echo   reports of the failed runs in run_all.errors 1>&2
exit /b 1

:usage
echo usage: %me% DAMPING   (in the folder of the records, *.csv; tables go to t\) 1>&2
exit /b 2
:bad_damping
echo %me%: damping "%damping%": give a fraction of critical damping as a decimal, 1>&2
echo   0 ^<= DAMPING ^< 1, such as 0.05 (at most 20 characters) 1>&2
exit /b 2
:no_program
echo %me%: respx_7waves.exe not found: put it beside %me% or on PATH, 1>&2
echo   or name it in RESPX_7WAVES 1>&2
exit /b 2
:no_records
echo %me%: no records (*.csv files) in this folder: nothing to do 1>&2
exit /b 2
:no_output_folder
echo %me%: cannot make the folder t for the tables 1>&2
exit /b 2
:no_job_folder
echo %me%: cannot make a job folder in t 1>&2
exit /b 2
