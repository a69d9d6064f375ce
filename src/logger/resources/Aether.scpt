-- One QSO for Aether. Each line that holds a [field] may be removed on its own.
tell application "Aether"
	set newQSO to make new qso at end of qsos of front document
	set callsign of newQSO to "[call]"
	set grid of newQSO to "[gridsquare]"
	set mode of newQSO to "[mode]"
	set rst sent of newQSO to "[rst_sent]"
	set rst received of newQSO to "[rst_rcvd]"
	set qso date of newQSO to "[qso_date]"
	set time on of newQSO to "[time_on]"
	set band of newQSO to "[band]"
	set frequency of newQSO to "[freq]"
	set station callsign of newQSO to "[station_callsign]"
	set my grid of newQSO to "[my_gridsquare]"
	set comment of newQSO to "[comment]"
	set tx power of newQSO to "[tx_pwr]"
end tell
