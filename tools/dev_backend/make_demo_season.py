#!/usr/bin/env python3
"""Writes demo_season.json: one made-up event with 24 teams and 60 qualification matches.

One of the teams is the dev backend's demo team (9042, "Quorvel Demo Robotics"), so its owner
sees the team's own matches, played and still to come, on every page.

Run once by hand when the demo data should change; the build only reads the committed JSON.
The output is the same on every run (fixed seed).
"""

import json
import random
from datetime import datetime, timedelta, timezone
from pathlib import Path

SEASON = 2026
EVENT_CODE = "QVDEMO"
TEAM_COUNT = 24
MATCH_COUNT = 60
PLAYED = 30
MINUTES_BETWEEN_MATCHES = 8

ADJECTIVES = [
    "Copper", "Quantum", "Rusty", "Electric", "Midnight", "Iron", "Crimson", "Velvet", "Static",
    "Rapid", "Silent", "Golden", "Neon", "Arctic", "Thunder", "Cobalt", "Lucky", "Wired",
    "Rogue", "Prism", "Orbit", "Tidal", "Granite", "Solar",
]
NOUNS = [
    "Owls", "Gearheads", "Falcons", "Sprockets", "Otters", "Circuits", "Wombats", "Torque",
    "Lynx", "Ravens", "Pistons", "Badgers", "Comets", "Herons", "Voltage", "Foxes", "Anvils",
    "Marmots", "Rivets", "Beetles", "Krakens", "Servos", "Moose", "Magnets",
]
TOWNS = [
    ("Riverton", "OR"), ("Millbrook", "WA"), ("Cedar Hollow", "OR"), ("Pinecrest", "ID"),
    ("Ashford Bay", "WA"), ("Elk Ridge", "OR"), ("Harbor Point", "WA"), ("Stonefield", "OR"),
    ("Willow Creek", "ID"), ("North Fenwick", "WA"), ("Lake Amberly", "OR"), ("Greystone", "WA"),
]
SCHOOLS = ["High School", "Academy", "STEM Center", "Community Robotics", "Technical School"]
SPONSORS = ["Acme Tooling", "Bright Forge", "Northwind Labs", "Copperline", "Summit Fabrication",
            "Bluegate Systems", "Harbor Machining", "Kestrel Works"]
ROBOT_NAMES = ["Sparky", "Bolt", "Tumbleweed", "Juniper", "Ratchet", "Nimbus", "Pebble", "Gizmo",
               "Vector", "Maple", "Chomper", "Orion"]
DEMO_TEAM_NUMBER = 9042
DEMO_TEAM_NICKNAME = "Quorvel Demo Robotics"
AUTO_LEVEL = "Level1"
END_LEVELS = ["None", "Level1", "Level2", "Level3"]


def make_teams(rng):
    numbers = sorted(rng.sample(range(100, 9999), TEAM_COUNT))
    nicknames = [f"{a} {n}" for a, n in zip(rng.sample(ADJECTIVES, TEAM_COUNT), rng.sample(NOUNS, TEAM_COUNT))]
    teams = []
    for number, nickname in zip(numbers, nicknames):
        town, state = rng.choice(TOWNS)
        teams.append({
            "teamNumber": number,
            "nickname": nickname,
            "nameFull": f"{rng.choice(SPONSORS)} & {town} {rng.choice(SCHOOLS)}",
            "city": town,
            "stateProv": state,
            "country": "USA",
            "rookieYear": rng.randint(1998, SEASON - 1),
            "robotName": rng.choice(ROBOT_NAMES),
            "website": "",
        })
    return teams


def add_demo_team(teams):
    """The demo team takes the place of the highest-numbered team, which keeps the list sorted and
    every random draw after it the same."""
    last = teams[-1]
    assert last["teamNumber"] > DEMO_TEAM_NUMBER > teams[-2]["teamNumber"]
    last["teamNumber"] = DEMO_TEAM_NUMBER
    last["nickname"] = DEMO_TEAM_NICKNAME


def make_schedule(rng, numbers):
    """Every team plays once per round of four matches; no team plays two matches in a row."""
    matches = []
    previous = set()
    while len(matches) < MATCH_COUNT:
        order = numbers[:]
        rng.shuffle(order)
        if previous & set(order[:6]):
            continue
        for i in range(0, len(order), 6):
            matches.append((order[i:i + 3], order[i + 3:i + 6]))
        previous = set(order[-6:])
    return matches[:MATCH_COUNT]


def alliance_result(rng, teams, skill, number, alliance):
    auto_fuel = sum(rng.randint(0, 2 + skill[t] // 2) for t in teams)
    teleop_fuel = sum(rng.randint(4, 8 + skill[t] * 4) for t in teams)
    details = {"matchNumber": number, "alliance": alliance}
    climbs = 0
    end_points = 0
    for slot, team in enumerate(teams, start=1):
        climbed = rng.random() < 0.15 + skill[team] * 0.08
        climbs += climbed
        level = min(3, max(0, rng.randint(-1, 1 + skill[team] // 2)))
        end_points += level * 10
        details[f"autoTowerRobot{slot}"] = AUTO_LEVEL if climbed else "None"
        details[f"endGameTowerRobot{slot}"] = END_LEVELS[level]
    climb_points = 15 * min(2, climbs)
    details["hubScore"] = {"autoPoints": auto_fuel, "teleopPoints": teleop_fuel}
    details["totalAutoPoints"] = auto_fuel + climb_points
    details["totalPoints"] = auto_fuel + teleop_fuel + climb_points + end_points
    return details


def main():
    rng = random.Random(20260320)
    teams = make_teams(rng)
    add_demo_team(teams)
    numbers = [t["teamNumber"] for t in teams]
    skill = {n: rng.randint(0, 5) for n in numbers}
    schedule = make_schedule(rng, numbers)

    day_one = datetime(SEASON, 3, 20, 16, 0, tzinfo=timezone.utc)
    matches = []
    details = []
    for index, (red, blue) in enumerate(schedule):
        number = index + 1
        day_index = index % PLAYED
        start = day_one + timedelta(days=index // PLAYED, minutes=day_index * MINUTES_BETWEEN_MATCHES)
        match = {
            "matchKey": f"{EVENT_CODE}_qm{number}",
            "compLevel": "qm",
            "matchNumber": number,
            "setNumber": 1,
            "redTeams": red,
            "blueTeams": blue,
            "redScore": None,
            "blueScore": None,
            "scheduledTime": start.strftime("%Y-%m-%dT%H:%M:%SZ"),
        }
        if number <= PLAYED:
            red_details = alliance_result(rng, red, skill, number, "red")
            blue_details = alliance_result(rng, blue, skill, number, "blue")
            match["redScore"] = red_details["totalPoints"]
            match["blueScore"] = blue_details["totalPoints"]
            details.append({"matchNumber": number, "red": red_details, "blue": blue_details})
        matches.append(match)

    event = {
        "code": EVENT_CODE,
        "name": "Quorvel Demo Regional",
        "type": "Regional",
        "city": "Riverton",
        "stateprov": "OR",
        "venue": "Riverton Expo Center",
        "address": "100 Fairground Road, Riverton, OR",
        "website": "",
        "timezone": "America/Los_Angeles",
        "districtCode": None,
        "dateStart": f"{SEASON}-03-19T00:00:00Z",
        "dateEnd": f"{SEASON}-03-21T23:59:59Z",
    }
    season = {
        "season": SEASON,
        "events": [{"event": event, "teams": teams, "matches": matches, "match_details": details}],
    }
    out = Path(__file__).with_name("demo_season.json")
    out.write_text(json.dumps(season, indent=1) + "\n", encoding="utf-8")
    print(f"wrote {out}")


if __name__ == "__main__":
    main()
