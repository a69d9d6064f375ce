-- One QSO for RUMlog; the frequency is in whole hertz. Each line that holds a [field] may be removed on its own.
-- The frequency goes in as a real: an AppleScript integer ends at 536870911, below the 23 cm band.
tell application "RUMlog"
	set newQSO to make new qso
	set callsign of newQSO to "[call]"
	set locator of newQSO to "[gridsquare]"
	set mode of newQSO to "[mode]"
	set rst sent of newQSO to "[rst_sent]"
	set rst rcvd of newQSO to "[rst_rcvd]"
	set qso date of newQSO to "[qso_date]"
	set qso time of newQSO to "[time_on]"
	set band of newQSO to "[band]"
	set frequency of newQSO to ("[freq]" as real)
	set station callsign of newQSO to "[station_callsign]"
	set my locator of newQSO to "[my_gridsquare]"
	set comment of newQSO to "[comment]"
	set power of newQSO to "[tx_pwr]"
	save newQSO
end tell
