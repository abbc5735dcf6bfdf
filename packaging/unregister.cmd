@echo off
rem unregister.cmd [/user]: unregisters both builds of the control beside this file.
rem Use the scope register.cmd was run with: per machine without /user, per user with it.
rem Exit 0 when both are unregistered; otherwise regsvr32's exit code for the build that failed.
setlocal
set "here=%~dp0"
set "scope="
if /i "%~1"=="/user" set "scope=/n /i:user"
if "%~1"=="" goto start
if /i "%~1"=="/user" goto start
echo usage: unregister.cmd [/user]
exit /b 2

:start
rem A 32-bit Windows has no place for the 64-bit build.
set "bits64=0"
if /i "%PROCESSOR_ARCHITECTURE%"=="AMD64" set "bits64=1"
if /i "%PROCESSOR_ARCHITEW6432%"=="AMD64" set "bits64=1"
if "%bits64%"=="0" goto x86
regsvr32 /u /s %scope% "%here%x64\OvreltSchrittleiste.ocx"
if errorlevel 1 goto failed64
:x86
regsvr32 /u /s %scope% "%here%x86\OvreltSchrittleiste.ocx"
if errorlevel 1 goto failed32
echo unregister.cmd: OvreltSchrittleiste unregistered
exit /b 0

:failed64
set "rc=%errorlevel%"
echo unregister.cmd: the 64-bit control could not be unregistered (regsvr32 exit %rc%)
exit /b %rc%
:failed32
set "rc=%errorlevel%"
echo unregister.cmd: the 32-bit control could not be unregistered (regsvr32 exit %rc%)
exit /b %rc%
